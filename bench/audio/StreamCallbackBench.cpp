/*
 * Benchmarks the stream callback's time per block and the time a training session takes to start.
 * The callback benchmark opens a whole `AppCore` on a private JACK server, closes the stream, then
 * calls `process` itself with a rendered guitar note, timing each block and counting its
 * allocations. A single allocation fails the run, so it guards real-time behaviour as well as
 * measuring speed. The order matters: the server and `XDG_DATA_HOME` must be in place before
 * `AppCore` is built.
 */
#include "CountingAllocator.h"
#include "core/AppCore.h"
#include "support/JackServer.h"
#include "support/RenderedGuitar.h"
#include "support/ScopedEnv.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>

using namespace audio;
using namespace core;
using namespace detection;
using namespace training;

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 512;
// Ring capacity / block: reset the ring before it fills, so every block is really queued.
constexpr int kBlocksBetweenResets = 64;

AppCore::Places benchPlaces(const fs::path& root)
{
    AppCore::Places places;
    places.programFolder = root;
    places.soundFont.currentFolder = root;
    places.soundFont.programFolder = root;
    places.soundFont.sourceRoot = root;
    return places;
}

TrainingConfig lowStrings()
{
    TrainingConfig config;
    config.selection.strings = {false, false, false, false, true, true};
    config.selection.fretFrom = 0;
    config.selection.fretTo = 3;
    config.playReferenceNote = true;
    return config;
}

// Takes a copy, so sorting leaves the caller's values in the order measured. The index is rounded
// down: for 20000 values and a share of 0.99 it is 19799. `values` must not be empty.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

} // namespace

// The stream callback's whole work for one 512-frame block with monitoring on, a session
// capturing and a reference note sounding, called on the benchmark thread in place of the
// audio thread (the stream is opened on a private JACK server to size everything, then closed).
static void BM_StreamCallback512(benchmark::State& state)
{
    test::JackServer server;
    const fs::path root = test::makeTempDir("bench-callback");
    const test::ScopedEnv data("XDG_DATA_HOME", (root / "data").string());
    AppCore core(benchPlaces(root));
    if (!core.audioEngine().isStreamOpen() || !core.synth().present()) {
        state.SkipWithError("needs jackd and the system SoundFont");
        return;
    }
    core.audioEngine().close();
    // Proves the counter works before trusting a count of zero: one `make_unique<int>` has to show
    // up as exactly one allocation.
    bench::startCountingAllocations();
    benchmark::DoNotOptimize(std::make_unique<int>(1).get());
    if (bench::stopCountingAllocations() != 1) {
        state.SkipWithError("the allocation counter does not see allocations");
        return;
    }
    TrainingEngine& engine = core.trainingEngine();
    engine.start(lowStrings());

    test::RenderedGuitar renderer(44100.0);
    const std::vector<float> guitar = renderer.note(45, 2.0, 0.0);
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[] = {left.data(), right.data()};
    std::vector<double> durations_us;
    // Room for 1048576 durations, far above the 20000 iterations, so `push_back` never reallocates
    // during the loop.
    durations_us.reserve(1 << 20);
    long allocations = 0;
    std::size_t offset = 0;
    int blocks = 0;

    for (auto _ : state) {
        const float* inputs[] = {guitar.data() + offset, guitar.data() + offset};
        bench::startCountingAllocations();
        // The clock is read inside the counted stretch, so the cost of switching the counter on
        // and off stays out of the duration.
        const auto start = std::chrono::steady_clock::now();
        core.audioEngine().process(inputs, outputs, kFrames);
        const auto end = std::chrono::steady_clock::now();
        allocations += bench::stopCountingAllocations();
        durations_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        benchmark::DoNotOptimize(left.data());

        // Moves on only if another whole block fits, else starts over. With 88200 samples the last
        // offset is 87552; the next block would end at 88576, so it returns to 0.
        offset = (offset + kFrames + kFrames <= guitar.size()) ? offset + kFrames : 0;
        if (++blocks % kBlocksBetweenResets == 0) {
            state.PauseTiming();
            engine.togglePause();
            engine.togglePause(); // resuming empties the ring
            // Restarted here so that the reference note keeps sounding in the blocks that follow.
            engine.stopReference();
            engine.playReference(engine.targetNote());
            state.ResumeTiming();
        }
    }
    state.counters["median_us"] = percentile(durations_us, 0.5);
    state.counters["p99_us"] = percentile(durations_us, 0.99);
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) {
        state.SkipWithError("the stream callback allocated");
    }
    engine.stop();
    fs::remove_all(root);
}
BENCHMARK(BM_StreamCallback512)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// start builds the note detector and its spectral kernel for the current rate.
static void BM_SessionStart(benchmark::State& state)
{
    audio::LockedSynth synth;
    TrainingEngine engine(synth, 44100.0, DetectionConfig{});
    const TrainingConfig config = lowStrings();
    for (auto _ : state) {
        // Only `start` is timed; `stop` runs with the clock paused, so each iteration starts from
        // a stopped engine.
        engine.start(config);
        state.PauseTiming();
        engine.stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SessionStart)->Unit(benchmark::kMillisecond);

#include "detection/common/SampleRingBuffer.h"
#include "detection/fast/FastNoteDetector.h"
#include "detection/standard/NoteDetector.h"
#include "detection/standard/OnsetDetector.h"
#include "detection/standard/VariableQ.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace detection;

namespace {

// A plucked-string stand-in: decaying harmonics of 110 Hz after `silence_s` of silence.
std::vector<float> pluck(float sampleRate, double silence_s, double duration_s)
{
    // Starts as silence, so the part before the pluck needs no further work. If the silence is as
    // long as the whole duration, the result stays silent.
    std::vector<float> samples(static_cast<std::size_t>(duration_s * sampleRate), 0.0f);
    const auto start = static_cast<std::size_t>(silence_s * sampleRate);
    for (std::size_t n = start; n < samples.size(); ++n) {
        const double t = static_cast<double>(n - start) / sampleRate;
        double value = 0.0;
        // Harmonic h has an amplitude of 1/h and decays at a rate of 2 + h, so higher ones start
        // weaker and fade sooner. The eighth lies at 880 Hz.
        for (int h = 1; h <= 8; ++h)
            value += std::exp(-t * (2.0 + h)) / h * std::sin(2.0 * std::numbers::pi * 110.0 * h * t);
        samples[n] = static_cast<float>(0.3 * value);
    }
    return samples;
}

void variableQKernelBuild(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    for (auto _ : state) {
        VariableQ kernel(NoteDetector::kMinFrequency_Hz, NoteDetector::maxFrequency_Hz(), rate);
        benchmark::DoNotOptimize(kernel.buildKernel());
    }
}
BENCHMARK(variableQKernelBuild)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

void variableQTransform(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    VariableQ kernel(NoteDetector::kMinFrequency_Hz, NoteDetector::maxFrequency_Hz(), rate);
    // Building and installing the kernel happens once, outside the loop, so only the transform is
    // timed.
    kernel.setKernel(kernel.buildKernel());
    const auto samples = pluck(rate, 0.0, 1.0);
    std::vector<float> spectrum(kernel.binCount());
    for (auto _ : state) {
        kernel.transform(std::span(samples).first(kernel.fftLength()), spectrum);
        benchmark::DoNotOptimize(spectrum.data());
    }
}
BENCHMARK(variableQTransform)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

void onsetDetectorProcess(benchmark::State& state)
{
    OnsetDetector detector(44100.0f, 10, 8, 0.001f, 10.0f, 5, 0.1f);
    const auto samples = pluck(44100, 0.0, 1.0);
    std::size_t position = 0;
    for (auto _ : state) {
        SampleFrame& frame = detector.frame();
        const auto missing = frame.length() - frame.fill();
        if (position + missing > samples.size())
            position = 0;
        frame.fill(samples.data() + position, missing);
        position += missing;
        benchmark::DoNotOptimize(detector.process());
    }
}
BENCHMARK(onsetDetectorProcess)->Unit(benchmark::kMicrosecond);

// 50 ms at 44100 Hz, since 44100 / 20 = 2205.
constexpr std::size_t kTick44100 = 2205;

// A tick of 2205 samples while the detector listens to a ringing string: onset frames only.
void noteDetectorUpdateListening(benchmark::State& state)
{
    NoteDetector detector(44100, DetectionConfig{});
    SampleRingBuffer ring;
    const auto samples = pluck(44100, 0.0, 4.0);
    std::size_t position = 0;
    for (auto _ : state) {
        // Four seconds hold exactly 80 ticks. After those the input jumps back to the start of the
        // pluck.
        if (position + kTick44100 > samples.size())
            position = 0;
        ring.write(samples.data() + position, kTick44100);
        position += kTick44100;
        benchmark::DoNotOptimize(detector.update(ring));
    }
}
BENCHMARK(noteDetectorUpdateListening)->Unit(benchmark::kMicrosecond);

// The tick of 2205 samples that fills the note buffer and runs the transform and the naming.
void noteDetectorUpdateNaming(benchmark::State& state)
{
    // The half second of silence is 22050 samples, or 10 ticks, so the pluck begins at tick index
    // 10. The full two seconds hold 40 ticks.
    const auto samples = pluck(44100, 0.5, 2.0);
    const auto feedTicks = [&samples](NoteDetector& detector, SampleRingBuffer& ring, std::size_t ticks) {
        for (std::size_t t = 0; t < ticks; ++t) {
            ring.write(samples.data() + t * kTick44100, kTick44100);
            detector.update(ring);
        }
    };
    // Find the naming tick once; the input is fixed, so it is the same every time.
    std::size_t namingTick = 0;
    {
        NoteDetector detector(44100, DetectionConfig{});
        SampleRingBuffer ring;
        for (;; ++namingTick) {
            // Stops the search when the next tick would run past the input; with 40 ticks
            // available, that is at index 40.
            if ((namingTick + 1) * kTick44100 > samples.size())
                return state.SkipWithError("the stand-in pluck was never named");
            ring.write(samples.data() + namingTick * kTick44100, kTick44100);
            if (detector.update(ring) && detector.state() == DetectorState::NoteDetected)
                break;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new detector and ring for each iteration bring the state back to just before the
        // naming. The ticks before it are replayed with the clock paused, and the naming tick is
        // written but not yet processed when timing resumes.
        auto detector = std::make_unique<NoteDetector>(44100, DetectionConfig{});
        SampleRingBuffer ring;
        feedTicks(*detector, ring, namingTick);
        ring.write(samples.data() + namingTick * kTick44100, kTick44100);
        state.ResumeTiming();
        benchmark::DoNotOptimize(detector->update(ring));
    }
}
// Every iteration replays the earlier ticks untimed, so the fixed count bounds the total running
// time.
BENCHMARK(noteDetectorUpdateNaming)->Iterations(20)->Unit(benchmark::kMicrosecond);

// Stand-in plucks of rising notes, one every 0.25 s, each damped by the next.
std::vector<float> plucks(float sampleRate, double duration_s)
{
    std::vector<float> samples(static_cast<std::size_t>(duration_s * sampleRate), 0.0f);
    const auto every = static_cast<std::size_t>(0.25 * sampleRate);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const std::size_t index = n / every;
        // Each pluck is five semitones above the last, wrapped into four octaves: index 0 gives
        // 82.41 Hz, index 1 about 110 Hz, and index 10 gives 50 % 48 = 2 semitones, about 92.5 Hz.
        // Since 5 and 48 share no factor, the 32 plucks in 8 seconds all differ in pitch.
        const double f0 = 82.41 * std::pow(2.0, static_cast<double>(index * 5 % 48) / 12.0);
        // Time restarts with each pluck, which cuts the previous note off instead of letting it
        // ring on.
        const double t = static_cast<double>(n % every) / sampleRate;
        double value = 0.0;
        // Leaves out harmonics at or above half the sample rate, which would fold back as false
        // tones. The highest pluck here is about 1245 Hz, so at the rates used below all eight
        // fit.
        for (int h = 1; h <= 8 && f0 * h < sampleRate / 2; ++h)
            value += std::exp(-t * (3.0 + h)) / h * std::sin(2.0 * std::numbers::pi * f0 * h * t);
        samples[n] = static_cast<float>(0.3 * value);
    }
    return samples;
}

// Every update of a stretch of plucks four a second, each bringing `tick` samples (a 50 ms tick's
// 2400 at 48 kHz, or a 512-sample audio block): onset frames on all of them, a naming now and
// then. The mean is the figure to watch.
void fastNoteDetectorUpdates(benchmark::State& state, const std::vector<float>& samples, float rate,
                             std::size_t tick)
{
    FastNoteDetector detector(rate, DetectionConfig{});
    SampleRingBuffer ring;
    std::size_t position = 0;
    std::int64_t named = 0;
    for (auto _ : state) {
        if (position + tick > samples.size())
            position = 0;
        ring.write(samples.data() + position, tick);
        position += tick;
        named += detector.update(ring) && detector.state() == DetectorState::NoteDetected ? 1 : 0;
    }
    state.counters["named per update"] =
        benchmark::Counter(static_cast<double>(named), benchmark::Counter::kAvgIterations);
}

void fastNoteDetectorTicks(benchmark::State& state, const std::vector<float>& samples, float rate)
{
    fastNoteDetectorUpdates(state, samples, rate, static_cast<std::size_t>(rate / 20));
}

void fastNoteDetectorTick(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    fastNoteDetectorTicks(state, plucks(rate, 8.0), rate);
}
BENCHMARK(fastNoteDetectorTick)->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond);

// As the program updates it: at every 512-sample audio block, where a collection measures its
// stretches on each. 0.5 ms per 10 ms of audio is 107 us a block at 48 kHz.
void fastNoteDetectorBlock(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    fastNoteDetectorUpdates(state, plucks(rate, 8.0), rate, 512);
}
BENCHMARK(fastNoteDetectorBlock)->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond);

// The same plucks in white noise 20 dB below their level, where a note not clear at first is
// measured over longer stretches.
void fastNoteDetectorTickInNoise(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    auto samples = plucks(rate, 8.0);
    double energy = 0.0;
    for (const float sample : samples)
        energy += static_cast<double>(sample) * sample;
    // A factor of 0.1 in RMS amplitude is 20 dB, as 20 * log10(0.1) = -20. The level is measured
    // over the whole signal, including the decays.
    const double noiseRms = 0.1 * std::sqrt(energy / static_cast<double>(samples.size()));
    // The fixed seed gives the same noise on every run, which keeps results comparable.
    std::mt19937 random(1);
    std::normal_distribution<double> gauss(0.0, noiseRms);
    for (float& sample : samples)
        sample += static_cast<float>(gauss(random));
    fastNoteDetectorTicks(state, samples, rate);
}
BENCHMARK(fastNoteDetectorTickInNoise)->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond);

void fastNoteDetectorConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        // The detector is destroyed at the end of each iteration, so the figure includes its
        // destruction.
        auto detector = std::make_unique<FastNoteDetector>(48000, DetectionConfig{});
        benchmark::DoNotOptimize(detector.get());
    }
}
BENCHMARK(fastNoteDetectorConstruction)->Unit(benchmark::kMicrosecond);

void ringBufferWrite512(benchmark::State& state)
{
    SampleRingBuffer ring;
    const std::vector<float> block(512, 0.25f);
    for (auto _ : state) {
        ring.write(block.data(), block.size());
        // Empties the ring so that it does not fill up over the iterations. This call is part of
        // the measured time.
        ring.discardAll();
    }
}
BENCHMARK(ringBufferWrite512)->Unit(benchmark::kNanosecond);

} // namespace

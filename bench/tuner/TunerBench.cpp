#include "detection/DetectedNote.h"
#include "detection/PitchTracker.h"
#include "support/RenderedGuitar.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

// How well the tuner reads E2 to E6 (every semitone) and how soon after the pluck. Each note's
// reading is measured at every 512-sample block as the audio callback brings them:
// - error_cents: the worst distance of the settled reading (the median from 0.3 s to 1 s after
//   the pluck) from the true pitch: the synthetic pluck's own, or for a rendered note its
//   fundamental over that stretch found by a fine DFT scan (a stiff string's partials lie sharp
//   of its harmonics, so its period reads a little above its fundamental);
// - within_2_cents: the share of notes whose settled reading is within 2 cents of it;
// - off_tempered_cents: the same from the note's equal-tempered pitch (the SoundFont's tuning);
// - settle_ms: the worst time from the pluck to the block from which every reading up to 1 s
//   stays within 2 cents of the settled one; settle_median_ms the median over the notes.
// The app reads at its 50 ms tick, which adds up to 50 ms to what is seen.
// FRETQUILL_TUNER_SOUNDFONTS (paths, ':' between) adds SoundFonts to the tests' TimGM6mb.

namespace {

constexpr float kRate_Hz = 48000.0f;
constexpr double kLeadIn_s = 0.25;
constexpr double kDuration_s = 1.3;
constexpr std::size_t kBlock = 512;

struct NoteFigures {
    double error_cents = 0.0;
    double offTemperament_cents = 0.0;
    double settle_ms = 1e9;
};

double cents(float measured_Hz, float true_Hz)
{
    return 1200.0 * std::log2(static_cast<double>(measured_Hz) / true_Hz);
}

// The frequency (near guess_Hz) at which a Hann-windowed DFT of the stretch peaks: the sound's own
// fundamental, by another method than the tracker's, to half a cent or better over 0.7 s.
float fundamentalOf_Hz(std::span<const float> stretch, float guess_Hz)
{
    const auto magnitude = [&](double frequency_Hz) {
        const double step = 2.0 * std::numbers::pi * frequency_Hz / kRate_Hz;
        double re = 0.0;
        double im = 0.0;
        const double length = static_cast<double>(stretch.size());
        for (std::size_t n = 0; n < stretch.size(); ++n) {
            const double taper =
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / length);
            re += taper * stretch[n] * std::cos(step * static_cast<double>(n));
            im -= taper * stretch[n] * std::sin(step * static_cast<double>(n));
        }
        return std::hypot(re, im);
    };
    double best_cents = 0.0;
    double bestValue = -1.0;
    for (double c = -40.0; c <= 40.0; c += 1.0) {
        const double value = magnitude(guess_Hz * std::exp2(c / 1200.0));
        if (value > bestValue) {
            bestValue = value;
            best_cents = c;
        }
    }
    for (double step = 0.5; step >= 0.05; step /= 2.0) {
        for (const double c : {best_cents - step, best_cents + step}) {
            const double value = magnitude(guess_Hz * std::exp2(c / 1200.0));
            if (value > bestValue) {
                bestValue = value;
                best_cents = c;
            }
        }
    }
    return static_cast<float>(guess_Hz * std::exp2(best_cents / 1200.0));
}

// true_Hz 0: the sound's own fundamental over the settled stretch is the truth.
NoteFigures measure(const std::vector<float>& samples, float true_Hz, float nominal_Hz)
{
    detection::PitchTracker tracker(kRate_Hz);
    std::vector<double> times_ms;
    std::vector<float> readings;
    for (std::size_t at = 0; at + kBlock <= samples.size(); at += kBlock) {
        tracker.push(std::span(samples).subspan(at, kBlock));
        const double end_ms = (static_cast<double>(at + kBlock) / kRate_Hz - kLeadIn_s) * 1000.0;
        if (end_ms > 0.0) {
            times_ms.push_back(end_ms);
            readings.push_back(tracker.measure().frequency_Hz);
        }
    }
    std::vector<float> late;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (times_ms[i] >= 300.0 && times_ms[i] <= 1000.0 && readings[i] > 0.0f) {
            late.push_back(readings[i]);
        }
    }
    NoteFigures figures;
    if (late.empty()) {
        figures.error_cents = 1200.0;
        return figures;
    }
    std::nth_element(late.begin(), late.begin() + static_cast<std::ptrdiff_t>(late.size() / 2), late.end());
    const float settled_Hz = late[late.size() / 2];
    if (true_Hz <= 0.0f) {
        const auto from = static_cast<std::size_t>((kLeadIn_s + 0.3) * kRate_Hz);
        const auto to = static_cast<std::size_t>((kLeadIn_s + 1.0) * kRate_Hz);
        true_Hz = fundamentalOf_Hz(std::span(samples).subspan(from, to - from), settled_Hz);
    }
    figures.error_cents = std::fabs(cents(settled_Hz, true_Hz));
    figures.offTemperament_cents = std::fabs(cents(settled_Hz, nominal_Hz));
    for (std::size_t i = readings.size(); i-- > 0;) {
        if (times_ms[i] > 1000.0) {
            continue;
        }
        if (readings[i] <= 0.0f || std::fabs(cents(readings[i], settled_Hz)) > 2.0) {
            break;
        }
        figures.settle_ms = times_ms[i];
    }
    return figures;
}

// Decaying harmonics of an exact pitch, as a plucked string without a SoundFont's tuning.
std::vector<float> syntheticPluck(float frequency_Hz)
{
    std::vector<float> samples(static_cast<std::size_t>(kDuration_s * kRate_Hz), 0.0f);
    const auto start = static_cast<std::size_t>(kLeadIn_s * kRate_Hz);
    for (std::size_t n = start; n < samples.size(); ++n) {
        const double t = static_cast<double>(n - start) / kRate_Hz;
        double value = 0.0;
        for (int h = 1; h <= 8 && frequency_Hz * h < kRate_Hz / 2; ++h) {
            value += std::exp(-t * (1.5 + h)) / h * std::sin(2.0 * std::numbers::pi * frequency_Hz * h * t);
        }
        samples[n] = static_cast<float>(0.3 * value);
    }
    return samples;
}

void report(benchmark::State& state, const std::vector<NoteFigures>& notes)
{
    double worstError = 0.0;
    double worstOff = 0.0;
    double worstSettle = 0.0;
    std::vector<double> settles;
    for (const NoteFigures& note : notes) {
        worstError = std::max(worstError, note.error_cents);
        worstOff = std::max(worstOff, note.offTemperament_cents);
        worstSettle = std::max(worstSettle, note.settle_ms);
        settles.push_back(note.settle_ms);
    }
    std::sort(settles.begin(), settles.end());
    const auto within = std::count_if(notes.begin(), notes.end(),
                                      [](const NoteFigures& note) { return note.error_cents <= 2.0; });
    state.counters["within_2_cents"] = static_cast<double>(within) / static_cast<double>(notes.size());
    state.counters["error_cents"] = worstError;
    state.counters["off_tempered_cents"] = worstOff;
    state.counters["settle_ms"] = worstSettle;
    state.counters["settle_median_ms"] = settles[settles.size() / 2];
}

void tunerOnSyntheticPlucks(benchmark::State& state)
{
    std::vector<NoteFigures> notes;
    for (auto _ : state) {
        notes.clear();
        for (int midi = 40; midi <= 88; ++midi) {
            const float true_Hz = detection::pitchOf_Hz(midi);
            notes.push_back(measure(syntheticPluck(true_Hz), true_Hz, true_Hz));
        }
    }
    report(state, notes);
}
BENCHMARK(tunerOnSyntheticPlucks)->Unit(benchmark::kMillisecond)->Iterations(1);

std::vector<std::filesystem::path> soundFonts()
{
    std::vector<std::filesystem::path> fonts{test::generalMidiSoundFont()};
    if (const char* more = std::getenv("FRETQUILL_TUNER_SOUNDFONTS")) {
        std::stringstream list(more);
        for (std::string path; std::getline(list, path, ':');) {
            if (!path.empty()) {
                fonts.emplace_back(path);
            }
        }
    }
    return fonts;
}

void tunerOnRenderedGuitar(benchmark::State& state)
{
    const std::filesystem::path font = soundFonts()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(font.filename().string());
    test::RenderedGuitar guitar(kRate_Hz, static_cast<int>(state.range(1)),
                                test::RenderedGuitar::kRealisticGain, font);
    std::vector<NoteFigures> notes;
    for (auto _ : state) {
        notes.clear();
        for (int midi = 40; midi <= 88; ++midi) {
            notes.push_back(
                measure(guitar.note(midi, kDuration_s, kLeadIn_s), 0.0f, detection::pitchOf_Hz(midi)));
        }
    }
    report(state, notes);
}

void renderedArguments(benchmark::internal::Benchmark* bench)
{
    for (std::size_t font = 0; font < soundFonts().size(); ++font) {
        for (const int program : {test::RenderedGuitar::kCleanGuitar, test::RenderedGuitar::kSteelGuitar,
                                  test::RenderedGuitar::kNylonGuitar}) {
            bench->Args({static_cast<std::int64_t>(font), program});
        }
    }
}
BENCHMARK(tunerOnRenderedGuitar)->Apply(renderedArguments)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

#include "PluckedString.h"
#include "detection/DetectedNote.h"
#include "detection/PitchSmoother.h"
#include "detection/PitchTracker.h"
#include "support/RenderedGuitar.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

// How well the tuner reads E2 to E6 (every semitone) and how soon after the pluck. Each note's
// reading is measured at every 512-sample block, as the app reads it when a block arrives, and
// smoothed as the page shows it (PitchSmoother):
// - error_cents: the worst distance of the settled reading (the median from 0.3 s to 1 s after
//   the pluck) from the true pitch: the synthetic pluck's own, or for a rendered note its
//   fundamental over that stretch found by a fine DFT scan (a stiff string's partials lie sharp
//   of its harmonics, so a period measured on all of them reads above its fundamental);
// - within_2_cents: the share of notes whose settled reading is within 2 cents of it (a note that
//   stops ringing before 0.3 s, as a muted one may, has none and counts against it);
// - off_tempered_cents: the same from the note's equal-tempered pitch (the SoundFont's tuning);
// - settle: the time from the pluck to the block from which every reading shown for the next
//   250 ms (a glance at the needle) stays within 2 cents of the settled one: its median, 90th
//   percentile and worst over the notes (raw_settle_median_ms, raw_settle_p90_ms: the same of
//   the tracker's readings before smoothing; strict_settle_median_ms: every reading up to 1 s, or
//   until the note stops ringing, within 2 cents, which a recording's own drift can deny).
// - jitter_cents: how much the needle shakes while the note rings, the 90th percentile of the
//   step from one block's reading to the next from 0.3 s to 1 s (a recording's own slow glide
//   barely counts): its median over the notes, and jitter_p90_cents, its 90th percentile.
// Timbres are split as the detection bench's (docs/detection-bench.md): tune on the "tuned"
// half, judge on the "untuned" one (--benchmark_filter=untuned). The SoundFonts' guitars are
// rendered from TimGM6mb and those FRETQUILL_TUNER_SOUNDFONTS names (paths, ':' between); the
// modelled strings are detection-pluck's.

namespace {

constexpr float kRate_Hz = 48000.0f;
constexpr double kLeadIn_s = 0.25;
constexpr double kDuration_s = 1.3;
constexpr std::size_t kBlock = 512;
constexpr double kGlance_ms = 250.0;

struct NoteFigures {
    double error_cents = 0.0;
    double offTemperament_cents = 0.0;
    double settle_ms = 1e9;
    double rawSettle_ms = 1e9;
    double strictSettle_ms = 1e9;
    double jitter_cents = 1200.0;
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

// The time of the first reading from which every one up to until_ms (or to the last reading, if
// the note stops ringing before) stays within 2 cents of settled_Hz.
double settleOf_ms(const std::vector<double>& times_ms, const std::vector<float>& readings, float settled_Hz,
                   double until_ms)
{
    double settle_ms = 1e9;
    bool ringing = false;
    for (std::size_t i = readings.size(); i-- > 0;) {
        ringing = ringing || (times_ms[i] <= until_ms && readings[i] > 0.0f);
        if (!ringing) {
            continue;
        }
        if (readings[i] <= 0.0f || std::fabs(cents(readings[i], settled_Hz)) > 2.0) {
            break;
        }
        settle_ms = times_ms[i];
    }
    return settle_ms;
}

// The time of the first reading from which every one for the next kGlance_ms stays within 2 cents
// of settled_Hz: a recorded note's own pitch drifts by a few cents as it rings, so holding to 1 s
// would measure the recording, not the tuner.
double settleForAGlance_ms(const std::vector<double>& times_ms, const std::vector<float>& readings,
                           float settled_Hz)
{
    for (std::size_t i = 0; i < readings.size() && times_ms[i] <= 1000.0; ++i) {
        if (settleOf_ms(std::vector(times_ms.begin() + static_cast<std::ptrdiff_t>(i), times_ms.end()),
                        std::vector(readings.begin() + static_cast<std::ptrdiff_t>(i), readings.end()),
                        settled_Hz, times_ms[i] + kGlance_ms) == times_ms[i]) {
            return times_ms[i];
        }
    }
    return 1e9;
}

// true_Hz 0: the sound's own fundamental over the settled stretch is the truth.
NoteFigures measure(const std::vector<float>& samples, float true_Hz, float nominal_Hz)
{
    detection::PitchTracker tracker(kRate_Hz);
    detection::PitchSmoother smoother(kRate_Hz);
    std::vector<double> times_ms;
    std::vector<float> readings;
    std::vector<float> raw;
    for (std::size_t at = 0; at + kBlock <= samples.size(); at += kBlock) {
        tracker.push(std::span(samples).subspan(at, kBlock));
        const float reading_Hz = tracker.measure().frequency_Hz;
        const float shown_Hz = smoother.update(reading_Hz, kBlock);
        const double end_ms = (static_cast<double>(at + kBlock) / kRate_Hz - kLeadIn_s) * 1000.0;
        if (end_ms > 0.0) {
            times_ms.push_back(end_ms);
            readings.push_back(shown_Hz);
            raw.push_back(reading_Hz);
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
    std::vector<double> steps;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        if (times_ms[i] >= 300.0 && times_ms[i] <= 1000.0 && readings[i] > 0.0f && readings[i - 1] > 0.0f) {
            steps.push_back(std::fabs(cents(readings[i], readings[i - 1])));
        }
    }
    std::sort(steps.begin(), steps.end());
    figures.jitter_cents = steps.empty() ? 1200.0 : steps[steps.size() * 9 / 10];
    figures.offTemperament_cents = std::fabs(cents(settled_Hz, nominal_Hz));
    figures.settle_ms = settleForAGlance_ms(times_ms, readings, settled_Hz);
    figures.rawSettle_ms = settleForAGlance_ms(times_ms, raw, settled_Hz);
    figures.strictSettle_ms = settleOf_ms(times_ms, readings, settled_Hz, 1000.0);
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
    std::vector<double> settles;
    std::vector<double> rawSettles;
    std::vector<double> strictSettles;
    std::vector<double> jitters;
    for (const NoteFigures& note : notes) {
        jitters.push_back(note.jitter_cents);
        worstError = std::max(worstError, note.error_cents);
        worstOff = std::max(worstOff, note.offTemperament_cents);
        settles.push_back(note.settle_ms);
        rawSettles.push_back(note.rawSettle_ms);
        strictSettles.push_back(note.strictSettle_ms);
    }
    std::sort(settles.begin(), settles.end());
    std::sort(rawSettles.begin(), rawSettles.end());
    std::sort(strictSettles.begin(), strictSettles.end());
    std::sort(jitters.begin(), jitters.end());
    const auto within = std::count_if(notes.begin(), notes.end(),
                                      [](const NoteFigures& note) { return note.error_cents <= 2.0; });
    state.counters["within_2_cents"] = static_cast<double>(within) / static_cast<double>(notes.size());
    state.counters["error_cents"] = worstError;
    state.counters["off_tempered_cents"] = worstOff;
    state.counters["settle_ms"] = settles.back();
    state.counters["settle_median_ms"] = settles[settles.size() / 2];
    state.counters["settle_p90_ms"] = settles[settles.size() * 9 / 10];
    state.counters["raw_settle_median_ms"] = rawSettles[rawSettles.size() / 2];
    state.counters["raw_settle_p90_ms"] = rawSettles[rawSettles.size() * 9 / 10];
    state.counters["strict_settle_median_ms"] = strictSettles[strictSettles.size() / 2];
    state.counters["jitter_cents"] = jitters[jitters.size() / 2];
    state.counters["jitter_p90_cents"] = jitters[jitters.size() * 9 / 10];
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

// What the page spends on the main thread per audio block (about 94 a second at 48 kHz): one push
// and one reading of a ringing low E, its lowest and costliest note.
void tunerReadingPerBlock(benchmark::State& state)
{
    const std::vector<float> samples = syntheticPluck(detection::pitchOf_Hz(40));
    detection::PitchTracker tracker(kRate_Hz);
    detection::PitchSmoother smoother(kRate_Hz);
    std::size_t at = static_cast<std::size_t>(kLeadIn_s * kRate_Hz);
    for (auto _ : state) {
        tracker.push(std::span(samples).subspan(at, kBlock));
        benchmark::DoNotOptimize(smoother.update(tracker.measure().frequency_Hz, kBlock));
        at = at + 2 * kBlock < samples.size() ? at + kBlock : static_cast<std::size_t>(kLeadIn_s * kRate_Hz);
    }
}
BENCHMARK(tunerReadingPerBlock)->Unit(benchmark::kMicrosecond);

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

std::vector<NoteFigures> everyNote(const std::function<std::vector<float>(int midi)>& render)
{
    std::vector<NoteFigures> notes;
    for (int midi = 40; midi <= 88; ++midi) {
        notes.push_back(measure(render(midi), 0.0f, detection::pitchOf_Hz(midi)));
    }
    return notes;
}

// The General MIDI guitar programs and the modelled strings, each in its half of the detection
// bench's split.
struct Program {
    int number;
    const char* name;
    bool tuned;
};
constexpr Program kPrograms[] = {
    {24, "nylon", true}, {25, "steel", false}, {26, "jazz", true}, {27, "clean", false}, {28, "muted", true}};
struct Preset {
    const char* name;
    bool tuned;
};
constexpr Preset kPresets[] = {
    {"steel", true}, {"mandolin", true}, {"nylon", false}, {"electric", false}, {"bass", false}};

const char* halfOf(bool tuned)
{
    return tuned ? "tuned" : "untuned";
}

void registerTimbres()
{
    for (const std::filesystem::path& font : soundFonts()) {
        for (const Program& program : kPrograms) {
            const std::string name = std::string("tunerOnRenderedGuitar/") + halfOf(program.tuned) + "/" +
                                     font.stem().string() + "/" + program.name;
            benchmark::RegisterBenchmark(
                name.c_str(),
                [font, program](benchmark::State& state) {
                    test::RenderedGuitar guitar(kRate_Hz, program.number,
                                                test::RenderedGuitar::kRealisticGain, font);
                    std::vector<NoteFigures> notes;
                    for (auto _ : state) {
                        notes =
                            everyNote([&](int midi) { return guitar.note(midi, kDuration_s, kLeadIn_s); });
                    }
                    report(state, notes);
                })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    for (const Preset& preset : kPresets) {
        const std::string name =
            std::string("tunerOnModelledString/") + halfOf(preset.tuned) + "/" + preset.name;
        benchmark::RegisterBenchmark(
            name.c_str(),
            [preset](benchmark::State& state) {
                const pluck::PluckedString string(*pluck::findPreset(preset.name), kRate_Hz);
                std::vector<NoteFigures> notes;
                for (auto _ : state) {
                    notes = everyNote([&](int midi) {
                        const pluck::PluckedString::Pluck pluck{kLeadIn_s, kDuration_s, midi, 100};
                        return string.render({pluck}, kDuration_s, static_cast<std::uint32_t>(midi));
                    });
                }
                report(state, notes);
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

const bool timbresRegistered = (registerTimbres(), true);

} // namespace

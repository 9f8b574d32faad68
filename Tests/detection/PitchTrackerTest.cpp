#include "detection/PitchTracker.h"

#include "detection/DetectedNote.h"
#include "support/RenderedGuitar.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

using namespace detection;

namespace {

constexpr float kRate_Hz = 48000.0f;

// A tone of the given partial amplitudes (the first is the fundamental), at a plucked string's
// usual level.
std::vector<float> tone(float frequency_Hz, const std::vector<float>& partials, double duration_s)
{
    std::vector<float> samples(static_cast<std::size_t>(duration_s * kRate_Hz));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate_Hz;
        double value = 0.0;
        for (std::size_t k = 0; k < partials.size(); ++k) {
            value += partials[k] *
                     std::sin(2.0 * std::numbers::pi * frequency_Hz * static_cast<double>(k + 1) * t);
        }
        samples[i] = static_cast<float>(0.3 * value);
    }
    return samples;
}

double centsBetween(float measured_Hz, float true_Hz)
{
    return 1200.0 * std::log2(static_cast<double>(measured_Hz) / true_Hz);
}

// Feeds the samples in 512-sample blocks and returns the last reading.
PitchTracker::Reading lastReading(PitchTracker& tracker, const std::vector<float>& samples)
{
    PitchTracker::Reading reading;
    for (std::size_t at = 0; at < samples.size(); at += 512) {
        tracker.push(std::span(samples).subspan(at, std::min<std::size_t>(512, samples.size() - at)));
        reading = tracker.measure();
    }
    return reading;
}

} // namespace

TEST(PitchTrackerTest, SinesAndHarmonicTonesFromE2ToE6AreWithinTwoCents)
{
    const std::vector<std::vector<float>> timbres = {
        {1.0f},                         // a sine
        {1.0f, 0.8f, 0.5f, 0.3f, 0.2f}, // a bright string
        {0.3f, 1.0f, 0.6f, 0.4f, 0.2f}, // a weak fundamental under its octave
    };
    for (const auto& partials : timbres) {
        // E2 to E6 in whole tones, each a few cents off its note as a string out of tune is.
        for (int midi = 40; midi <= 88; midi += 2) {
            const float true_Hz = pitchOf_Hz(midi) * std::exp2(7.0f / 1200.0f);
            PitchTracker tracker(kRate_Hz);
            const PitchTracker::Reading reading = lastReading(tracker, tone(true_Hz, partials, 0.2));
            ASSERT_GT(reading.frequency_Hz, 0.0f)
                << "MIDI " << midi << ", " << partials.size() << " partials";
            EXPECT_NEAR(centsBetween(reading.frequency_Hz, true_Hz), 0.0, 2.0)
                << "MIDI " << midi << ", " << partials.size() << " partials";
        }
    }
}

// A stiff string's partial n rings at n f1 sqrt((1 + B n^2) / (1 + B)): the higher the partial, the
// sharper of its harmonic, so a period measured on all of them reads sharp of f1. The tuner shows
// the first partial's pitch whatever the stiffness.
TEST(PitchTrackerTest, AStiffStringReadsItsFundamentalNotItsStretchedPartials)
{
    // A plucked string's partials: the fundamental under the next few, as near the bridge.
    const std::vector<double> weights = {0.6, 1.0, 0.8, 0.7, 0.5, 0.4, 0.3, 0.2};
    // B of a wound string open, a plain one open, and one stopped at the 12th and 24th frets.
    for (const double stiffness : {3e-5, 1e-4, 4e-4, 1.6e-3}) {
        for (int midi = 40; midi <= 88; midi += 4) {
            const double f1_Hz = pitchOf_Hz(midi);
            std::vector<float> samples(static_cast<std::size_t>(0.25 * kRate_Hz));
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const double t = static_cast<double>(i) / kRate_Hz;
                double value = 0.0;
                for (std::size_t k = 0; k < weights.size(); ++k) {
                    const double n = static_cast<double>(k + 1);
                    const double partial_Hz =
                        n * f1_Hz * std::sqrt((1.0 + stiffness * n * n) / (1.0 + stiffness));
                    if (partial_Hz < 0.45 * kRate_Hz) {
                        value += weights[k] * std::sin(2.0 * std::numbers::pi * partial_Hz * t + n);
                    }
                }
                samples[i] = static_cast<float>(0.1 * value);
            }
            PitchTracker tracker(kRate_Hz);
            const PitchTracker::Reading reading = lastReading(tracker, samples);
            ASSERT_GT(reading.frequency_Hz, 0.0f) << "MIDI " << midi << ", B " << stiffness;
            EXPECT_NEAR(centsBetween(reading.frequency_Hz, static_cast<float>(f1_Hz)), 0.0, 2.0)
                << "MIDI " << midi << ", B " << stiffness;
        }
    }
}

// Under a pickup the low strings' fundamental can lie 40 dB under the octave; with a little
// rumble beside it (a codec's noise, a room) it no longer rings as a sine, and measured alone it
// would shake the needle from block to block.
TEST(PitchTrackerTest, AFundamentalBuriedInRumbleDoesNotShakeTheReading)
{
    const float true_Hz = pitchOf_Hz(40);
    std::vector<float> samples = tone(true_Hz, {0.01f, 1.0f, 0.7f, 0.5f, 0.3f}, 0.8);
    unsigned state = 2024;
    float rumble = 0.0f;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        // White noise through a one-pole low-pass near 80 Hz: about -54 dBFS RMS.
        rumble = 0.99f * rumble + 0.01f * 0.05f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
        sample += rumble;
    }
    PitchTracker tracker(kRate_Hz);
    double lowest_cents = 1e9;
    double highest_cents = -1e9;
    for (std::size_t at = 0; at + 512 <= samples.size(); at += 512) {
        tracker.push(std::span(samples).subspan(at, 512));
        const PitchTracker::Reading reading = tracker.measure();
        if (at >= static_cast<std::size_t>(0.2 * kRate_Hz)) {
            ASSERT_GT(reading.frequency_Hz, 0.0f) << "at sample " << at;
            const double off = centsBetween(reading.frequency_Hz, true_Hz);
            lowest_cents = std::min(lowest_cents, off);
            highest_cents = std::max(highest_cents, off);
        }
    }
    EXPECT_GT(lowest_cents, -2.0);
    EXPECT_LT(highest_cents, 2.0);
}

TEST(PitchTrackerTest, RenderedGuitarNotesReadTheirNoteWhileTheyRing)
{
    test::RenderedGuitar guitar(kRate_Hz, test::RenderedGuitar::kCleanGuitar);
    for (int midi : {40, 45, 50, 55, 59, 64, 76, 88}) {
        PitchTracker tracker(kRate_Hz);
        // 0.25 s of silence, then 0.35 s of the ringing note.
        const PitchTracker::Reading reading = lastReading(tracker, guitar.note(midi, 0.6));
        ASSERT_GT(reading.frequency_Hz, 0.0f) << "MIDI " << midi;
        EXPECT_EQ(tunedNoteOf(reading.frequency_Hz, kStandardA4_Hz).midi, midi);
    }
}

TEST(PitchTrackerTest, SilenceNoiseAndAPartWindowReadNoNote)
{
    PitchTracker tracker(kRate_Hz);
    EXPECT_EQ(lastReading(tracker, std::vector<float>(256, 0.5f)).frequency_Hz, 0.0f) << "part of a window";
    EXPECT_EQ(lastReading(tracker, std::vector<float>(4800, 0.0f)).frequency_Hz, 0.0f) << "silence";
    std::vector<float> noise(9600);
    unsigned state = 12345;
    for (float& sample : noise) {
        state = state * 1664525u + 1013904223u;
        sample = 0.2f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    EXPECT_EQ(lastReading(tracker, noise).frequency_Hz, 0.0f) << "white noise";
    tracker.clear();
    EXPECT_EQ(tracker.measure().frequency_Hz, 0.0f) << "cleared";
}

TEST(PitchTrackerTest, TunedNoteFollowsTheReferenceA4)
{
    struct Case {
        float frequency_Hz;
        float a4_Hz;
        std::int32_t midi;
        float cents;
    };
    for (const Case& c :
         {Case{440.0f, 440.0f, 69, 0.0f}, Case{440.0f, 432.0f, 69, 31.8f}, Case{82.407f, 440.0f, 40, 0.0f},
          Case{450.0f, 450.0f, 69, 0.0f}, Case{453.0f, 440.0f, 70, -49.6f}}) {
        const TunedNote note = tunedNoteOf(c.frequency_Hz, c.a4_Hz);
        EXPECT_EQ(note.midi, c.midi) << c.frequency_Hz << " Hz against " << c.a4_Hz;
        EXPECT_NEAR(note.cents, c.cents, 0.1) << c.frequency_Hz << " Hz against " << c.a4_Hz;
    }
}

// A low string's fundamental fades long before its octave: still the same note. A louder pluck
// an octave up is read as that octave.
TEST(PitchTrackerTest, AFadedFundamentalKeepsTheNoteButANewPluckAnOctaveUpIsRead)
{
    const float low_Hz = pitchOf_Hz(40);
    std::vector<float> samples(static_cast<std::size_t>(0.8 * kRate_Hz));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate_Hz;
        const double fundamental = std::exp(-t * 6.0) * std::sin(2.0 * std::numbers::pi * low_Hz * t);
        const double octave = 0.6 * std::sin(2.0 * std::numbers::pi * 2.0 * low_Hz * t) +
                              0.2 * std::sin(2.0 * std::numbers::pi * 4.0 * low_Hz * t);
        samples[i] = static_cast<float>(0.2 * (fundamental + octave));
    }
    PitchTracker tracker(kRate_Hz);
    EXPECT_EQ(tunedNoteOf(lastReading(tracker, samples).frequency_Hz, kStandardA4_Hz).midi, 40);

    const std::vector<float> louder = tone(2.0f * low_Hz, {1.0f, 0.4f}, 0.2);
    EXPECT_EQ(tunedNoteOf(lastReading(tracker, louder).frequency_Hz, kStandardA4_Hz).midi, 52);
}

namespace {

// A stiff string's partials (the fundamental weak beside the next few) with the phase of each
// carried along a pitch that moves by centsPerSecond, under white noise of the given peak: the
// fundamental filtered alone then wavers from one stretch to the next while all the partials
// together still read steadily.
std::vector<float> stiffStringInNoise(double f1_Hz, double centsPerSecond, float noisePeak, double duration_s)
{
    const std::vector<double> weights = {0.3, 1.0, 0.8, 0.6, 0.4, 0.3};
    const double stiffness = 4e-4;
    std::vector<double> phases(weights.size(), 0.0);
    std::vector<float> samples(static_cast<std::size_t>(duration_s * kRate_Hz));
    unsigned state = 7;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate_Hz;
        const double now_Hz = f1_Hz * std::exp2(centsPerSecond * t / 1200.0);
        double value = 0.0;
        for (std::size_t k = 0; k < weights.size(); ++k) {
            const double n = static_cast<double>(k + 1);
            value += weights[k] * std::sin(phases[k] + n);
            phases[k] += 2.0 * std::numbers::pi * n * now_Hz *
                         std::sqrt((1.0 + stiffness * n * n) / (1.0 + stiffness)) / kRate_Hz;
        }
        state = state * 1664525u + 1013904223u;
        samples[i] = static_cast<float>(0.1 * value) +
                     noisePeak * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return samples;
}

} // namespace

// A needle that shakes by a few cents from block to block is what a guitarist notices first; it
// must also follow a peg turned without lagging behind it.
TEST(PitchTrackerTest, ANoisyStiffStringReadsSteadilyAndFollowsAPegTurned)
{
    struct Case {
        int midi;
        double centsPerSecond;
    };
    for (const Case c : {Case{45, 0.0}, Case{50, 0.0}, Case{55, 0.0}, Case{45, 40.0}, Case{55, -40.0}}) {
        const double f1_Hz = pitchOf_Hz(c.midi);
        // -40 dBFS of noise under a string peaking near -10 dBFS.
        const std::vector<float> samples = stiffStringInNoise(f1_Hz, c.centsPerSecond, 0.01f, 1.0);
        PitchTracker tracker(kRate_Hz);
        PitchTracker::Reading previous;
        double worstStep_cents = 0.0;
        double worstOff_cents = 0.0;
        for (std::size_t at = 0; at + 512 <= samples.size(); at += 512) {
            tracker.push(std::span(samples).subspan(at, 512));
            const PitchTracker::Reading reading = tracker.measure();
            if (at >= static_cast<std::size_t>(0.2 * kRate_Hz)) {
                ASSERT_GT(reading.frequency_Hz, 0.0f) << "MIDI " << c.midi << " at sample " << at;
                // The window measured ends with this block: its middle is the pitch it stands for.
                const double middle_s = (static_cast<double>(at + 512 - tracker.windowSize() / 2)) / kRate_Hz;
                const double true_Hz = f1_Hz * std::exp2(c.centsPerSecond * middle_s / 1200.0);
                worstStep_cents = std::max(
                    worstStep_cents, std::fabs(centsBetween(reading.frequency_Hz, previous.frequency_Hz)));
                worstOff_cents =
                    std::max(worstOff_cents,
                             std::fabs(centsBetween(reading.frequency_Hz, static_cast<float>(true_Hz))));
            }
            previous = reading;
        }
        // A turn of 40 cents a second moves the pitch by 0.4 cents a block by itself.
        EXPECT_LT(worstStep_cents, 1.5) << "MIDI " << c.midi << ", " << c.centsPerSecond << " cents/s";
        EXPECT_LT(worstOff_cents, 2.0) << "MIDI " << c.midi << ", " << c.centsPerSecond << " cents/s";
    }
}

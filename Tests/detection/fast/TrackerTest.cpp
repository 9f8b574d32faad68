#include "Signals.h"
#include "detection/fast/FastNoteDetector.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

using namespace detection;
using namespace signals;

namespace {

struct Tick {
    DetectorState state;
    bool changed;
    bool onset;
};

// Feeds the input in 50 ms ticks (or chunks of `tick` samples, such as the audio callback's
// blocks); returns each update's outcome and every note named (MIDI).
std::vector<Tick> ticks(FastNoteDetector& detector, const std::vector<float>& input, std::vector<int>& notes,
                        std::size_t tick = samples(0.05))
{
    SampleRingBuffer ring;
    std::vector<Tick> outcome;
    for (std::size_t start = 0; start + tick <= input.size(); start += tick) {
        ring.write(input.data() + start, tick);
        const bool changed = detector.update(ring);
        if (changed && detector.state() == DetectorState::NoteDetected) {
            notes.push_back(detector.note().midi);
        }
        outcome.push_back({detector.state(), changed, detector.onsetInLastUpdate()});
    }
    return outcome;
}

// A string's pluck half a second in, over a bed of noise 70 dB below it, as every input has.
std::vector<float> pluck(float frequency_Hz)
{
    const auto note = stringTone(frequency_Hz, samples(1.0), 0.3f, 0.3);
    return mixed(whiteNoise(samples(2.0), 1e-4f, 8), note, samples(0.5));
}

TEST(FastNoteTracker, APluckIsCollectedFromItsOnsetAndNamedOnce)
{
    FastNoteDetector detector(kRate_Hz, DetectionConfig{});
    std::vector<int> notes;
    const auto outcome = ticks(detector, pluck(110.0f), notes);
    EXPECT_EQ(notes, std::vector<int>{45}) << "A2";
    // Listening until the pluck's onset starts a collection, which names it within two ticks
    // (here at once: the tick holds 50 ms after the attack).
    std::size_t onsetTick = 0;
    while (onsetTick < outcome.size() && !(outcome[onsetTick].onset && onsetTick > 4)) {
        EXPECT_NE(outcome[onsetTick].state, DetectorState::NoteDetected);
        ++onsetTick;
    }
    ASSERT_LT(onsetTick + 2, outcome.size());
    EXPECT_EQ(onsetTick, 10u);
    bool namedSoon = false;
    for (std::size_t i = onsetTick; i <= onsetTick + 2; ++i) {
        namedSoon = namedSoon || (outcome[i].changed && outcome[i].state == DetectorState::NoteDetected);
    }
    EXPECT_TRUE(namedSoon);
}

// Feeds the input in 512-sample audio blocks; the time after the attack (at attack_s) when the
// first note was named, or a second when none was.
double blocksToName(FastNoteDetector& detector, const std::vector<float>& input, double attack_s, int& note)
{
    SampleRingBuffer ring;
    const std::size_t block = 512;
    for (std::size_t start = 0; start + block <= input.size(); start += block) {
        ring.write(input.data() + start, block);
        if (detector.update(ring) && detector.state() == DetectorState::NoteDetected) {
            note = detector.note().midi;
            return static_cast<double>(start + block) / kRate_Hz - attack_s;
        }
    }
    return 1.0;
}

TEST(FastNoteTracker, AtTheAudioBlockAPluckIsNamedOnceItsFirstAndSettledStretchesAgree)
{
    // Each is named on the first block whose update measures both stretches; waiting for the
    // next update to find the same note again costs a block (10.7 ms) more.
    const struct {
        float frequency_Hz;
        int note;
        double latest_s;
    } cases[] = {
        {110.0f, 45, 0.060},
        {220.0f, 57, 0.060},
        {440.0f, 69, 0.050},
        {880.0f, 81, 0.040},
    };
    for (const auto& c : cases) {
        FastNoteDetector detector(kRate_Hz, DetectionConfig{});
        int note = -1;
        const double latency_s = blocksToName(detector, pluck(c.frequency_Hz), 0.5, note);
        EXPECT_EQ(note, c.note) << c.frequency_Hz << " Hz";
        EXPECT_LE(latency_s, c.latest_s) << c.frequency_Hz << " Hz";
    }
}

// A stiff string's tone: partial h at h f sqrt(1 + B h^2), amplitude 0.3 / h, decaying.
std::vector<float> stiffString(float frequency_Hz, float stiffness, std::size_t count)
{
    std::vector<float> out(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate_Hz;
        double sum = 0.0;
        for (int h = 1; h <= 10; ++h) {
            const double partial_Hz = frequency_Hz * h * std::sqrt(1.0 + stiffness * h * h);
            sum += 0.3 / h * std::sin(2.0 * std::numbers::pi * partial_Hz * t);
        }
        out[i] = static_cast<float>(sum * std::exp(-t / 0.3));
    }
    return out;
}

TEST(FastNoteTracker, OnlyStretchesMeasuredClearlyNameWithoutTheNextUpdate)
{
    // A very stiff string's stretched partials fit no one period well: its stretches agree at a
    // lower clarity, and it waits for the next update as a detector that never takes an agreement.
    DetectionConfig waiting;
    waiting.fast.agreedClarity = 1.01f;
    const struct {
        float stiffness;
        double sooner_s;
    } cases[] = {
        {0.0f, 512 / kRate_Hz},
        {0.004f, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stiffness " << c.stiffness);
        const auto input = mixed(whiteNoise(samples(2.0), 1e-4f, 8),
                                 stiffString(330.0f, c.stiffness, samples(1.0)), samples(0.5));
        FastNoteDetector agreeing(kRate_Hz, DetectionConfig{});
        FastNoteDetector confirming(kRate_Hz, waiting);
        int agreed = -1;
        int confirmed = -1;
        const double soonest_s = blocksToName(agreeing, input, 0.5, agreed);
        const double latest_s = blocksToName(confirming, input, 0.5, confirmed);
        EXPECT_EQ(agreed, 64) << "E4";
        EXPECT_EQ(confirmed, 64) << "E4";
        EXPECT_NEAR(latest_s - soonest_s, c.sooner_s, 1e-6);
    }
}

TEST(FastNoteTracker, ANoiseBurstIsCollectedThenGivenUpWithoutAName)
{
    FastNoteDetector detector(kRate_Hz, DetectionConfig{});
    std::vector<int> notes;
    const auto input =
        joined(joined(silence(samples(0.5)), whiteNoise(samples(0.1), 0.1f, 4)), silence(samples(1.0)));
    const auto outcome = ticks(detector, input, notes);
    EXPECT_TRUE(notes.empty());
    bool collected = false;
    for (const Tick& t : outcome) {
        collected = collected || t.state == DetectorState::Collecting;
    }
    EXPECT_TRUE(collected);
    EXPECT_EQ(outcome.back().state, DetectorState::Listening);
}

TEST(FastNoteTracker, ARepluckOfTheNamedNoteIsNamedAgain)
{
    FastNoteDetector detector(kRate_Hz, DetectionConfig{});
    std::vector<int> notes;
    const auto note = stringTone(196.0f, samples(0.8), 0.3f, 0.3);
    const auto input =
        mixed(mixed(whiteNoise(samples(2.5), 1e-4f, 8), note, samples(0.5)), note, samples(1.3));
    ticks(detector, input, notes);
    EXPECT_EQ(notes, (std::vector<int>{55, 55})) << "G3 twice";
}

// A re-pluck at a few notes a second is often no louder than the note still rang: its onset does
// not rise, and only the break in the ringing waveform tells it from a change of that note's colour.
TEST(FastNoteTracker, ARepluckNoLouderThanTheRingingNoteIsNamedAgain)
{
    const std::size_t again = samples(0.78);
    auto input = mixed(whiteNoise(samples(2.0), 1e-4f, 8),
                       stringTone(196.0f, again - samples(0.5), 0.3f, 0.3), samples(0.5));
    // The pick stops the string and sets it swinging anew, brighter, at about the level it had.
    auto repluck = tone(196.0f, samples(1.0) + samples(0.002), {0.12f, 0.1f, 0.08f, 0.06f, 0.05f}, 0.3);
    repluck.erase(repluck.begin(), repluck.begin() + static_cast<std::ptrdiff_t>(samples(0.002)));
    input = mixed(input, repluck, again);
    // Updated at the audio block, the note is found again before the samples after the attack
    // can tell a re-pluck; it is named once they do.
    for (const std::size_t chunk : {samples(0.05), std::size_t{512}}) {
        SCOPED_TRACE(chunk);
        FastNoteDetector detector(kRate_Hz, DetectionConfig{});
        std::vector<int> notes;
        ticks(detector, input, notes, chunk);
        EXPECT_EQ(notes, (std::vector<int>{55, 55})) << "G3 twice";
    }
}

TEST(FastNoteTracker, TheLowestNoteNamedIsOneTuningValue)
{
    const float d2_Hz = 73.42f;
    {
        FastNoteDetector detector(kRate_Hz, DetectionConfig{});
        std::vector<int> notes;
        ticks(detector, pluck(d2_Hz), notes);
        EXPECT_TRUE(notes.empty());
    }
    DetectionConfig config;
    config.fast.lowestNote = 38;
    FastNoteDetector detector(kRate_Hz, config);
    std::vector<int> notes;
    ticks(detector, pluck(d2_Hz), notes);
    EXPECT_EQ(notes, std::vector<int>{38}) << "D2";
}

TEST(FastNoteTracker, RestartListensAfresh)
{
    FastNoteDetector detector(kRate_Hz, DetectionConfig{});
    std::vector<int> notes;
    auto input = pluck(110.0f);
    input.resize(samples(0.6));
    ticks(detector, input, notes);
    ASSERT_EQ(detector.state(), DetectorState::NoteDetected);
    detector.restart();
    EXPECT_EQ(detector.state(), DetectorState::Listening);
    EXPECT_EQ(detector.samplesToName(), samples(0.35));
}

} // namespace

#include "Signals.h"
#include "detection/fast/FastNoteDetector.h"

#include <gtest/gtest.h>
#include <vector>

using namespace detection;
using namespace signals;

namespace {

struct Tick {
    DetectorState state;
    bool changed;
    bool onset;
};

// Feeds the input in 50 ms ticks; returns each tick's outcome and every note named (MIDI).
std::vector<Tick> ticks(FastNoteDetector& detector, const std::vector<float>& input, std::vector<int>& notes)
{
    SampleRingBuffer ring;
    std::vector<Tick> outcome;
    const std::size_t tick = samples(0.05);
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

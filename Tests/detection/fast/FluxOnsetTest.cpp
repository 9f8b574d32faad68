#include "detection/fast/FluxOnset.h"

#include "Signals.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <span>

using namespace detection;
using namespace signals;

namespace {

struct Onset {
    // The end of the frame after which process() said so.
    std::size_t frameEnd;
    bool wide;
    bool rose;
    bool soonAfterRise;
};

// The onsets after the first 0.2 s, in which the floors settle.
std::vector<Onset> onsetsIn(FluxOnset& onset, const std::vector<float>& input)
{
    std::vector<Onset> found;
    for (std::size_t end = onset.frameLength(); end <= input.size(); end += onset.hop()) {
        const std::span<const float> frame(input.data() + end - onset.frameLength(), onset.frameLength());
        if (onset.process(frame) && end > samples(0.2)) {
            found.push_back({end, onset.onsetWide(), onset.onsetRose(), onset.onsetSoonAfterRise()});
        }
    }
    return found;
}

// A sine's pluck fading away over a bed of noise 60 dB below it, as every input has.
std::vector<float> pluckAt(std::size_t attack, float level, float frequency_Hz = 196.0f)
{
    const auto note = tone(frequency_Hz, samples(1.5), {level}, 0.25);
    return mixed(whiteNoise(attack + note.size(), 0.001f * level, 3), note, attack);
}

TEST(FluxOnset, APluckIsMarkedOnceWithinTheAttackSpanAtAnyLevel)
{
    for (const float level : {0.5f, 0.01f, 0.0003f}) {
        SCOPED_TRACE(level);
        FluxOnset onset(kRate_Hz, FastDetectionTuning{});
        const std::size_t attack = samples(0.5);
        const auto found = onsetsIn(onset, pluckAt(attack, level));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_GE(attack, found[0].frameEnd - onset.hop() - onset.attackSpan());
        EXPECT_LT(attack, found[0].frameEnd);
        EXPECT_TRUE(found[0].rose);
        EXPECT_FALSE(found[0].wide);
    }
}

TEST(FluxOnset, SteadyNoiseMarksNothingAndSetsTheNoiseFloor)
{
    FluxOnset onset(kRate_Hz, FastDetectionTuning{});
    EXPECT_TRUE(onsetsIn(onset, whiteNoise(samples(3.0), 0.01f, 3)).empty());
    EXPECT_NEAR(onset.noiseFloor(), 0.01f, 0.002f);
    EXPECT_GT(onset.noisePowerNear(1000.0f), 0.0f);
    onset.reset();
    EXPECT_EQ(onset.noiseFloor(), 0.0f);
    EXPECT_EQ(onset.noisePowerNear(1000.0f), 0.0f);
}

TEST(FluxOnset, APluckInNoiseTwentyDecibelsBelowItIsStillMarked)
{
    FluxOnset onset(kRate_Hz, FastDetectionTuning{});
    const std::size_t attack = samples(1.0);
    const auto input =
        mixed(whiteNoise(samples(2.5), 0.01f, 5), tone(330.0f, samples(1.5), {0.1f}, 0.25), attack);
    const auto found = onsetsIn(onset, input);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_LT(attack, found[0].frameEnd);
    EXPECT_GE(attack, found[0].frameEnd - onset.hop() - onset.attackSpan());
}

TEST(FluxOnset, ASofterSecondPluckWithinTheRefractoryTimeIsNotMarked)
{
    const std::size_t second = samples(1.1);
    const auto input = mixed(pluckAt(samples(0.5), 0.2f), tone(196.0f, samples(1.0), {0.1f}, 0.25), second);
    FluxOnset onset(kRate_Hz, FastDetectionTuning{});
    const auto found = onsetsIn(onset, input);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_LT(second, found[1].frameEnd);

    FastDetectionTuning slow;
    slow.onsetRefractory_s = 1.0f;
    FluxOnset slowOnset(kRate_Hz, slow);
    EXPECT_EQ(onsetsIn(slowOnset, input).size(), 1u);
}

// A peak soon after a pluck's onset is part of that pluck; one soon after an onset that did not
// rise (a ringing note's change of colour, its release) can be the string plucked again.
TEST(FluxOnset, OnlyAPeakSoonAfterARiseBelongsToTheOnsetBefore)
{
    const std::size_t ringing = samples(0.3);
    const std::size_t change = samples(1.0);
    const std::size_t again = change + samples(0.08);
    struct Case {
        const char* what;
        bool firstRises;
    };
    for (const Case c :
         {Case{"a pluck's second peak", true}, Case{"a re-pluck after a change of colour", false}}) {
        SCOPED_TRACE(c.what);
        // The first onset at `change`: a pluck of its own, or a faint partial a ringing note takes on.
        auto input = c.firstRises ? mixed(whiteNoise(samples(2.0), 1e-4f, 3),
                                          stringTone(196.0f, samples(1.0), 0.05f, 0.3), change)
                                  : mixed(mixed(whiteNoise(samples(2.0), 1e-4f, 3),
                                                tone(196.0f, samples(1.7), {0.05f}), ringing),
                                          tone(1500.0f, samples(0.5), {0.01f}), change);
        // Then the string plucked again, hard: the note before stops and the new one rings.
        std::fill(input.begin() + static_cast<std::ptrdiff_t>(again), input.end(), 0.0f);
        input = mixed(input, stringTone(196.0f, samples(0.8), 0.4f, 0.3), again);
        FluxOnset onset(kRate_Hz, FastDetectionTuning{});
        const auto found = onsetsIn(onset, input);
        // The onsets around the two (the tones' ends make more).
        std::vector<Onset> near;
        std::copy_if(found.begin(), found.end(), std::back_inserter(near), [&](const Onset& o) {
            return o.frameEnd > change && o.frameEnd < again + samples(0.1);
        });
        ASSERT_EQ(near.size(), 2u);
        const Onset& first = near[0];
        const Onset& second = near[1];
        EXPECT_LT(first.frameEnd, again);
        EXPECT_LT(again, second.frameEnd);
        EXPECT_EQ(first.rose, c.firstRises);
        EXPECT_TRUE(second.rose);
        EXPECT_EQ(second.soonAfterRise, c.firstRises);
    }
}

} // namespace

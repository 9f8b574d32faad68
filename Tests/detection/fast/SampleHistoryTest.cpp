/*
 * Checks that a history keeps the newest samples, makes broken ones finite and measures levels and
 * attacks. Each test sends a made signal through a ring buffer into the history, then reads it by
 * position. Positions count from the first sample taken and do not restart when the storage wraps.
 */
#include "detection/fast/SampleHistory.h"

#include "Signals.h"
#include "detection/common/CleanSample.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace detection;
using namespace signals;

namespace {

void feed(SampleHistory& history, const std::vector<float>& input)
{
    SampleRingBuffer ring;
    // The last chunk takes what remains: 5000 samples give nine of 512 and one of 392.
    for (std::size_t start = 0; start < input.size(); start += 512) {
        const std::size_t count = std::min<std::size_t>(512, input.size() - start);
        ring.write(input.data() + start, count);
        history.take(ring, count);
    }
}

TEST(SampleHistory, KeepsTheNewestSamplesInOrderAcrossItsWrap)
{
    SampleHistory history(1000);
    std::vector<float> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<float>(i) / 10000.0f;
    }
    feed(history, ramp);
    EXPECT_EQ(history.taken(), 5000u);
    std::vector<float> out(1000);
    // 5000 taken less 1000 held: the oldest position still kept.
    history.copyOut(4000, out);
    EXPECT_EQ(out.front(), ramp[4000]);
    EXPECT_EQ(out.back(), ramp[4999]);
}

TEST(SampleHistory, ABrokenSampleIsMadeFiniteAndBounded)
{
    SampleHistory history(64);
    feed(history,
         {0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f});
    for (std::uint64_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(history.at(i)));
        EXPECT_LE(std::abs(history.at(i)), kSampleLimit);
    }
}

TEST(SampleHistory, MeasuresTheLevelOfAStretchAndFindsAnAttackToTheBlock)
{
    SampleHistory history(samples(1.0));
    const std::size_t attack = samples(0.3) + 100;
    feed(history, joined(whiteNoise(attack, 0.001f, 1), stringTone(220.0f, samples(0.2), 0.3f)));
    // This 0.1 s holds 22 whole periods of 220 Hz, so the phase it starts at does not change its
    // RMS.
    const float sine = history.levelBetween(attack + samples(0.05), attack + samples(0.15));
    EXPECT_NEAR(sine, rms(stringTone(220.0f, samples(0.1), 0.3f)), 0.01f);
    EXPECT_NEAR(history.levelOf({0, samples(0.2)}), 0.001f, 0.0002f);

    const std::size_t block = 64;
    const std::uint64_t found = history.attackIn(attack - samples(0.05), attack + samples(0.05), block, 0);
    // The attack at 14500 lies 2400 samples, or 37.5 blocks, into the span; the block found may
    // start from 14437 to 14500.
    EXPECT_LE(found, attack);
    EXPECT_GT(found + block, attack);
    // Without any rise in the span, the fallback stands.
    EXPECT_EQ(history.attackIn(attack + samples(0.05), attack + samples(0.05) + 2 * block, block, 7), 7u);
}

} // namespace

/*
 * Checks where the stretches of samples to measure start after an onset and how long they may
 * grow. Placement is tested on bare sample positions; the length limit also reads a history filled
 * with a steady tone. The tuning used is the default one, so changing its values can break the
 * numbers expected here.
 */
#include "detection/fast/StretchChoice.h"

#include "Signals.h"

#include <gtest/gtest.h>

using namespace detection;
using namespace signals;

namespace {

TEST(StretchChoice, TheFirstAndNewestStretchesGrowWithTheInputUpToTheLimit)
{
    // In the last case 4000 samples follow the start: the first stretch stays at 1000, while the
    // newest moves on to 5000 - 2000 = 3000.
    const struct {
        std::uint64_t start;
        std::uint64_t taken;
        std::size_t limit;
        Stretch first;
        Stretch newest;
    } cases[] = {
        {1000, 1500, 2000, {1000, 500}, {1000, 500}},
        {1000, 3000, 2000, {1000, 2000}, {1000, 2000}},
        {1000, 5000, 2000, {1000, 2000}, {3000, 2000}},
    };
    for (const auto& c : cases) {
        const Stretch first = StretchChoice::firstAfter(c.start, c.taken, c.limit);
        const Stretch newest = StretchChoice::newestSince(c.start, c.taken, c.limit);
        EXPECT_EQ(first.from, c.first.from);
        EXPECT_EQ(first.length, c.first.length);
        EXPECT_EQ(newest.from, c.newest.from);
        EXPECT_EQ(newest.length, c.newest.length);
    }
}

TEST(StretchChoice, StretchesStartAfterThePickAndTheSettlingAndCoverTwoLowPeriods)
{
    const FastDetectionTuning tuning;
    const StretchChoice choice(tuning, kRate_Hz, 1200, samples(0.1));
    EXPECT_EQ(choice.firstStart(10000), 10000 + samples(0.004));
    EXPECT_EQ(choice.settledStart(10000), 10000 + samples(0.024));
    // The least length is inclusive: 11200 - 10000 is exactly the 1200 given above.
    EXPECT_FALSE(choice.covers(10000, 11199));
    EXPECT_TRUE(choice.covers(10000, 11200));
    // Six periods of A4 at 48 kHz.
    EXPECT_EQ(choice.settledLength(440.0f), 654u);
    // Growth ends on reaching 2160 samples; 2159 still grows.
    EXPECT_TRUE(choice.growing({0, samples(0.045) - 1}));
    EXPECT_FALSE(choice.growing({0, samples(0.045)}));
}

TEST(StretchChoice, NoiseNearTheNotesLevelLetsTheStretchGrowAndMakesItFaint)
{
    const StretchChoice choice(FastDetectionTuning{}, kRate_Hz, 1200, samples(0.1));
    SampleHistory history(samples(1.0));
    SampleRingBuffer ring;
    const auto note = stringTone(220.0f, samples(0.2), 0.1f);
    ring.write(note.data(), note.size());
    history.take(ring, note.size());
    const float level = rms(note);
    // Noise at 1 % of the level keeps the limit at 2160 samples; at 10 % it rises to the 4800
    // given to the constructor.
    EXPECT_EQ(choice.limit(history, 0, 0.01f * level), samples(0.045));
    EXPECT_EQ(choice.limit(history, 0, 0.1f * level), samples(0.1));
    // Faint needs the first value high against the second, dying needs it low; the pairs bracket
    // where each answer turns.
    EXPECT_FALSE(choice.faint(0.5f * level, level));
    EXPECT_TRUE(choice.faint(0.8f * level, level));
    EXPECT_TRUE(choice.dying(0.3f * level, level));
    EXPECT_FALSE(choice.dying(0.5f * level, level));
}

} // namespace

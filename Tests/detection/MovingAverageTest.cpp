/*
 * Checks a mean weighted by how many samples each value stands for, and the two limits that push
 * old values out: the span in samples and the number of values held.
 */
#include "detection/MovingAverage.h"

#include <gtest/gtest.h>

using namespace detection;

TEST(MovingAverageTest, WeighsEachValueByItsSamplesAndForgetsWhatIsOlderThanTheSpan)
{
    MovingAverage average(1000, 16);
    EXPECT_TRUE(average.empty());
    EXPECT_EQ(average.mean(), 0.0f);

    average.add(1.0f, 300);
    EXPECT_FLOAT_EQ(average.mean(), 1.0f);
    average.add(4.0f, 600);
    EXPECT_FLOAT_EQ(average.mean(), (300.0f + 2400.0f) / 900.0f);
    // 600 + 500 cover the span without the first value: it goes wholly.
    average.add(-2.0f, 500);
    EXPECT_FLOAT_EQ(average.mean(), (2400.0f - 1000.0f) / 1100.0f);
    // One value longer than the span stands alone.
    average.add(7.0f, 5000);
    EXPECT_FLOAT_EQ(average.mean(), 7.0f);

    average.clear();
    EXPECT_TRUE(average.empty());
    average.add(3.0f, 0);
    EXPECT_FLOAT_EQ(average.mean(), 3.0f) << "a value for no samples still counts as one";
}

TEST(MovingAverageTest, BeyondItsCapacityTheOldestGoEvenWithinTheSpan)
{
    MovingAverage average(1000, 3);
    for (const float value : {10.0f, 1.0f, 2.0f, 3.0f}) {
        average.add(value, 10);
    }
    // The four values cover only 40 of 1000 samples, so the capacity of 3 alone drops the 10: (1 +
    // 2 + 3) / 3 = 2, where keeping it would give 4.
    EXPECT_FLOAT_EQ(average.mean(), 2.0f);
}

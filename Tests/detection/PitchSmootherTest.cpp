/*
 * Checks how a pitch smoother turns successive readings into the pitch shown. Each test feeds
 * update() a reading and the samples elapsed since the last one, then compares the result in cents
 * or exactly. A small change glides exponentially with elapsed time, while a first reading or a
 * larger change is shown at once. A reading of 0 Hz clears the state.
 */
#include "detection/PitchSmoother.h"

#include <cmath>
#include <gtest/gtest.h>

using detection::PitchSmoother;

namespace {

constexpr float kRate_Hz = 48000.0f;

double centsBetween(float a_Hz, float b_Hz)
{
    return 1200.0 * std::log2(static_cast<double>(a_Hz) / b_Hz);
}

} // namespace

// The glide is counted in time, not in readings: the same stretch read at every 512-sample block
// or at every 50 ms tick (2400 samples) moves the shown pitch alike.
TEST(PitchSmootherTest, TheGlideFollowsTimeNotTheNumberOfReadings)
{
    const float start_Hz = 440.0f;
    // Three cents is small enough to glide; a larger step could jump, and the two smoothers would
    // then agree trivially.
    const float target_Hz = 440.0f * std::exp2(3.0f / 1200.0f);
    for (const std::size_t elapsed : {std::size_t{2400}, std::size_t{4800}}) {
        PitchSmoother atTicks(kRate_Hz);
        PitchSmoother atBlocks(kRate_Hz);
        atTicks.update(start_Hz, 0);
        atBlocks.update(start_Hz, 0);
        const float ticked_Hz = atTicks.update(target_Hz, elapsed);
        // Both elapsed values are multiples of 480, so the totals match exactly. Each 10 ms step
        // keeps e^-0.5 of the gap, and five keep e^-2.5, as one 2400-sample step does.
        for (std::size_t done = 0; done < elapsed; done += 480) {
            atBlocks.update(target_Hz, 480);
        }
        EXPECT_NEAR(centsBetween(atBlocks.shown_Hz(), ticked_Hz), 0.0, 0.01) << elapsed << " samples";
        // One time constant (20 ms) leaves e^-1 of the step; 50 ms and 100 ms leave little.
        const double left = std::exp(-static_cast<double>(elapsed) / (kRate_Hz * 0.02));
        EXPECT_NEAR(centsBetween(ticked_Hz, start_Hz), 3.0 * (1.0 - left), 0.01) << elapsed << " samples";
    }
}

TEST(PitchSmootherTest, ANewPitchOrTheFirstReadingIsShownAtOnceAndNoReadingClears)
{
    struct Case {
        const char* what;
        float before_Hz;
        float reading_Hz;
        bool atOnce;
    };
    const float a4 = 440.0f;
    for (const Case& c : {Case{"first reading", 0.0f, a4, true},
                          Case{"jitter of two cents", a4, a4 * std::exp2(2.0f / 1200.0f), false},
                          Case{"attack settling, eight cents", a4, a4 * std::exp2(-8.0f / 1200.0f), true},
                          Case{"another note", a4, 2.0f * a4, true}}) {
        PitchSmoother smoother(kRate_Hz);
        smoother.update(c.before_Hz, 512);
        const float shown_Hz = smoother.update(c.reading_Hz, 512);
        // Exact equality tells a jump from a glide, which would stop short of the reading.
        EXPECT_EQ(shown_Hz == c.reading_Hz, c.atOnce) << c.what;
    }
    PitchSmoother smoother(kRate_Hz);
    smoother.update(a4, 512);
    EXPECT_EQ(smoother.update(0.0f, 512), 0.0f) << "silence";
    // A factor of 1.001 is about 1.7 cents, which would glide if the pitch from before the silence
    // were still held.
    EXPECT_EQ(smoother.update(a4 * 1.001f, 512), a4 * 1.001f) << "after silence";
}

/*
 * Tests the spaced repetition model as plain functions, without a file or clock. An answer is
 * turned into a grade by gradeOf, and reviewed takes the earlier state, or none, with a grade and
 * a time and returns the next state, including when it falls due. Stability is counted in days and
 * times in milliseconds, so the tests convert with kDay_ms. The expected numbers are FSRS-5
 * results, and the last tests check that limits hold after long runs and for impossible input.
 */
#include "history/MemoryModel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace history;

// The 64-bit type matters: 365 of these days are 31,536,000,000 ms, more than 32 bits hold.
constexpr std::int64_t kDay_ms = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kStart_ms = 1797336000000;

TEST(MemoryModelTest, GradesFirstTriesByResponseTime)
{
    const MemoryTuning tuning;
    // Both bounds are exclusive: a time equal to easyBelow_s is already Good, and one equal to
    // goodBelow_s is Hard. A miss is Again however fast it was.
    const struct {
        bool firstTry;
        double response_s;
        Grade grade;
    } cases[] = {
        {true, 0.6, Grade::Easy},    {true, tuning.easyBelow_s, Grade::Good},
        {true, 2.0, Grade::Good},    {true, tuning.goodBelow_s, Grade::Hard},
        {true, 40.0, Grade::Hard},   {false, 0.6, Grade::Again},
        {false, 40.0, Grade::Again},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gradeOf(c.firstTry, c.response_s, tuning), c.grade) << c.firstTry << " " << c.response_s;
    }
}

TEST(MemoryModelTest, RecallIsNinetyPercentAfterOneStability)
{
    // The elapsed days come first and the stability second. For 10 days at stability 5 the FSRS-5
    // curve gives 1 / sqrt(1 + 19/81 * 2), about 0.825.
    EXPECT_NEAR(retrievability(3.173, 3.173), 0.9, 1e-12);
    EXPECT_NEAR(retrievability(10.0, 5.0), 0.825029, 1e-6);
    EXPECT_DOUBLE_EQ(retrievability(0.0, 5.0), 1.0);
}

// A new position's first review starts it at FSRS's initial stability (w0..w3) and difficulty;
// at 90 % retention it falls due after one stability.
TEST(MemoryModelTest, FirstReviewStartsTheMemory)
{
    const struct {
        Grade grade;
        double stability_d;
        double difficulty;
    } cases[] = {
        {Grade::Again, 0.40255, 7.1949},
        {Grade::Hard, 1.18385, 6.488305},
        {Grade::Good, 3.173, 5.282434},
        {Grade::Easy, 15.69105, 3.224502},
    };
    for (const auto& c : cases) {
        const MemoryState state = reviewed(std::nullopt, c.grade, kStart_ms);
        EXPECT_DOUBLE_EQ(state.stability_d, c.stability_d);
        EXPECT_NEAR(state.difficulty, c.difficulty, 1e-6);
        EXPECT_EQ(state.reviews, 1);
        EXPECT_EQ(state.lastReview_ms, kStart_ms);
        // Again, for example, falls due after 0.40255 * 86,400,000 = 34,780,320 ms, under ten
        // hours. The 1 ms of slack covers due_ms being a whole number.
        EXPECT_NEAR(static_cast<double>(state.due_ms - kStart_ms), c.stability_d * kDay_ms, 1.0);
    }
}

// Values worked out by hand from the FSRS-5 formulas for a memory first graded Good.
TEST(MemoryModelTest, LaterReviewsFollowTheFormulas)
{
    const MemoryState first = reviewed(std::nullopt, Grade::Good, kStart_ms);
    // Turns days after the first review into an absolute time, so 0.1 is 2.4 hours later.
    const auto at = [&](double days) { return kStart_ms + std::llround(days * kDay_ms); };
    const struct {
        const char* name;
        Grade grade;
        double after_d;
        double stability_d;
        double difficulty;
    } cases[] = {
        {"good when due", Grade::Good, 3.173, 11.131260, 5.272968},
        {"easy when due", Grade::Easy, 3.173, 26.966605, 4.510986},
        {"hard late", Grade::Hard, 10.0, 7.970346, 6.034950},
        {"forgotten when due", Grade::Again, 3.173, 1.066878, 6.796933},
        {"good the same day", Grade::Good, 0.1, 4.466858, 5.272968},
        {"forgotten the same day", Grade::Again, 0.1, 1.589764, 6.796933},
    };
    for (const auto& c : cases) {
        const MemoryState state = reviewed(first, c.grade, at(c.after_d));
        EXPECT_NEAR(state.stability_d, c.stability_d, 1e-5) << c.name;
        EXPECT_NEAR(state.difficulty, c.difficulty, 1e-5) << c.name;
        EXPECT_EQ(state.reviews, 2) << c.name;
        // The expected stability is rounded to six decimals, which alone can shift the due time by
        // about 43 ms, so the slack is 100 ms.
        EXPECT_NEAR(static_cast<double>(state.due_ms - at(c.after_d)), c.stability_d * kDay_ms, 100.0)
            << c.name;
    }
}

TEST(MemoryModelTest, DifficultyStaysWithinItsBoundsAndIntervalsWithinAYear)
{
    std::optional<MemoryState> state;
    std::int64_t at_ms = kStart_ms;
    for (int review = 0; review < 40; ++review) {
        // The first round passes an empty state and so starts the memory. Each later one comes
        // exactly when due, which lets the interval grow until the limit of a year has to hold it.
        state = reviewed(state, Grade::Easy, at_ms);
        at_ms = state->due_ms;
    }
    EXPECT_GE(state->difficulty, 1.0);
    EXPECT_LE(state->due_ms - state->lastReview_ms, 365 * kDay_ms);
    for (int review = 0; review < 40; ++review) {
        state = reviewed(state, Grade::Again, at_ms);
        at_ms += kDay_ms;
    }
    EXPECT_LE(state->difficulty, 10.0);
    EXPECT_GT(state->stability_d, 0.0);
}

// A hand-edited file may hold a stability of 0 or less, or a review time after this one.
TEST(MemoryModelTest, ImpossibleStoredStatesGiveFiniteMemories)
{
    // The values are stability, difficulty, last review, due time and number of reviews. Besides
    // zero, negative and NaN stability, two states hold a difficulty outside 1 to 10, and one was
    // last reviewed nine days after kStart_ms.
    const MemoryState stored[] = {
        {0.0, 5.0, kStart_ms - kDay_ms, kStart_ms, 3},
        {-4.0, 50.0, kStart_ms - 3 * kDay_ms, kStart_ms, 3},
        {2.0, -3.0, kStart_ms + 9 * kDay_ms, kStart_ms, 3},
        {std::numeric_limits<double>::quiet_NaN(), 5.0, kStart_ms - kDay_ms, kStart_ms, 3},
    };
    for (const MemoryState& before : stored) {
        for (const Grade grade : {Grade::Again, Grade::Hard, Grade::Good, Grade::Easy}) {
            const MemoryState after = reviewed(before, grade, kStart_ms);
            // Stability must be above 0 as well as finite, because the next review works from it
            // again.
            EXPECT_TRUE(std::isfinite(after.stability_d) && after.stability_d > 0.0);
            EXPECT_TRUE(after.difficulty >= 1.0 && after.difficulty <= 10.0);
            EXPECT_GE(after.due_ms, kStart_ms);
        }
    }
}

} // namespace

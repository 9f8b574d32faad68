#include "history/MemoryModel.h"

#include <algorithm>
#include <cmath>

namespace history {

namespace {

const auto& w = kFsrsDefaults;

// FSRS's forgetting curve: a power law whose decay and factor make recall 90 % after one stability.
constexpr double kDecay = -0.5;
constexpr double kFactor = 19.0 / 81.0;
constexpr double kDay_ms = 24.0 * 60.0 * 60.0 * 1000.0;
constexpr double kLeastStability_d = 0.01;

double grade(Grade g)
{
    return static_cast<double>(g);
}

double clampedDifficulty(double difficulty)
{
    return std::isnan(difficulty) ? 10.0 : std::clamp(difficulty, 1.0, 10.0);
}

double leastStability(double stability_d)
{
    return std::isfinite(stability_d) && stability_d > kLeastStability_d ? stability_d : kLeastStability_d;
}

double initialDifficulty(Grade g)
{
    return clampedDifficulty(w[4] - std::exp(w[5] * (grade(g) - 1.0)) + 1.0);
}

// Harder grades raise it, less so the nearer it is to 10, and it reverts a little to an easy first
// review's, so it never sticks at an end.
double nextDifficulty(double difficulty, Grade g)
{
    const double change = -w[6] * (grade(g) - 3.0);
    const double damped = difficulty + change * (10.0 - difficulty) / 9.0;
    return clampedDifficulty(w[7] * initialDifficulty(Grade::Easy) + (1.0 - w[7]) * damped);
}

double recalledStability(double difficulty, double stability_d, double recall, Grade g)
{
    const double hardPenalty = g == Grade::Hard ? w[15] : 1.0;
    const double easyBonus = g == Grade::Easy ? w[16] : 1.0;
    return stability_d * (1.0 + std::exp(w[8]) * (11.0 - difficulty) * std::pow(stability_d, -w[9]) *
                                    (std::exp(w[10] * (1.0 - recall)) - 1.0) * hardPenalty * easyBonus);
}

// A forgotten memory never comes out stronger than it was.
double forgottenStability(double difficulty, double stability_d, double recall)
{
    const double after = w[11] * std::pow(difficulty, -w[12]) * (std::pow(stability_d + 1.0, w[13]) - 1.0) *
                         std::exp(w[14] * (1.0 - recall));
    return std::min(after, stability_d);
}

// A review on the day of the last one says little about the long term: a small step up or down.
double sameDayStability(double stability_d, Grade g)
{
    return stability_d * std::exp(w[17] * (grade(g) - 3.0 + w[18]));
}

double interval_d(double stability_d, const MemoryTuning& tuning)
{
    const double days = stability_d / kFactor * (std::pow(tuning.desiredRetention, 1.0 / kDecay) - 1.0);
    return std::min(days, tuning.longestInterval_d);
}

} // namespace

Grade gradeOf(bool firstTry, double response_s, const MemoryTuning& tuning)
{
    if (!firstTry) {
        return Grade::Again;
    }
    if (response_s < tuning.easyBelow_s) {
        return Grade::Easy;
    }
    return response_s < tuning.goodBelow_s ? Grade::Good : Grade::Hard;
}

double retrievability(double elapsed_d, double stability_d)
{
    return std::pow(1.0 + kFactor * std::max(elapsed_d, 0.0) / stability_d, kDecay);
}

MemoryState reviewed(const std::optional<MemoryState>& before, Grade g, std::int64_t at_ms,
                     const MemoryTuning& tuning)
{
    MemoryState after;
    if (!before || before->reviews <= 0) {
        after.stability_d = w[static_cast<std::size_t>(g) - 1];
        after.difficulty = initialDifficulty(g);
    } else {
        // A file edited by hand may hold any numbers; FSRS's bounds keep the formulas finite.
        const double stability_d = leastStability(before->stability_d);
        const double difficulty = clampedDifficulty(before->difficulty);
        const double elapsed_d = static_cast<double>(at_ms - before->lastReview_ms) / kDay_ms;
        if (elapsed_d < 1.0) {
            after.stability_d = sameDayStability(stability_d, g);
        } else {
            const double recall = retrievability(elapsed_d, stability_d);
            after.stability_d = g == Grade::Again ? forgottenStability(difficulty, stability_d, recall)
                                                  : recalledStability(difficulty, stability_d, recall, g);
        }
        after.difficulty = nextDifficulty(difficulty, g);
        after.reviews = before->reviews;
    }
    after.stability_d = leastStability(after.stability_d);
    after.reviews += 1;
    after.lastReview_ms = at_ms;
    after.due_ms =
        at_ms + static_cast<std::int64_t>(std::llround(interval_d(after.stability_d, tuning) * kDay_ms));
    return after;
}

} // namespace history

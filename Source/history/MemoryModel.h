#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace history {

// How one found target went, in the four grades of the FSRS algorithm.
enum class Grade : std::int32_t { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// The memory of one position (note, string, mode): FSRS's stability and difficulty, and when it
// was last reviewed and falls due.
struct MemoryState {
    double stability_d = 0.0; // days until recall falls to 90 %
    double difficulty = 0.0;  // 1 easy .. 10 hard
    std::int64_t lastReview_ms = 0;
    std::int64_t due_ms = 0;
    std::int32_t reviews = 0;
};

// The values that turn a found target into a grade and a memory into a due time.
struct MemoryTuning {
    // Found first try this fast: recalled without thinking. A fluent player finds a known note in
    // about half a second; the standard detector names it some half a second after the pluck.
    double easyBelow_s = 1.5;
    // Found first try up to this: recalled. Slower, the note was worked out (counted up from a
    // landmark fret), so the memory is weaker: Hard.
    double goodBelow_s = 3.0;
    // Recall probability at which a position falls due: FSRS's customary 90 %.
    double desiredRetention = 0.9;
    // No interval longer than a year: a guitarist returns to a note before then anyway.
    double longestInterval_d = 365.0;
};

// The published FSRS-5 default parameters w0..w18 (open-spaced-repetition, trained on
// hundreds of millions of reviews).
inline constexpr std::array<double, 19> kFsrsDefaults = {
    0.40255, 1.18385, 3.173, 15.69105, 7.1949, 0.5345, 1.4604, 0.0046,  1.54575, 0.1192,
    1.01925, 1.9395,  0.11,  0.29605,  2.2698, 0.2315, 2.9898, 0.51655, 0.6621};

// The grade of a found target: not first try is Again, first try by how fast.
Grade gradeOf(bool firstTry, double response_s, const MemoryTuning& tuning = {});

// FSRS's probability of recall after elapsed_d days of a memory of this stability.
double retrievability(double elapsed_d, double stability_d);

// The memory after one more review at at_ms; without a memory the review is the first one and
// starts it. A pure function: the history stores what it returns.
MemoryState reviewed(const std::optional<MemoryState>& before, Grade grade, std::int64_t at_ms,
                     const MemoryTuning& tuning = {});

} // namespace history

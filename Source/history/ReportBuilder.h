#pragma once

#include "history/PracticeHistory.h"
#include "history/ProgressReport.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace history {

// The 30 local calendar days ending today: 31 bounds in Unix milliseconds, each a local midnight
// (so a day across a clock change is 23 or 25 hours long), and the days' dates.
struct DayBounds {
    std::array<std::int64_t, 31> bounds_ms{};
    std::array<std::string, 30> dates;
};
DayBounds lastDays(WallClock::time_point now);

// A found target as the report reads it.
struct TargetRow {
    std::int32_t midiNote = 0;
    std::int32_t stringIndex = -1;
    bool firstTry = false;
    double response_s = 0.0;
    std::int64_t foundAt_ms = 0;
};

// First tries and response times of one group of targets.
class NoteFigures {
public:
    void add(bool firstTry, double response_s);
    std::int32_t asked() const { return static_cast<std::int32_t>(responses_s_.size()); }
    double firstTryRate() const;
    // Sorts the responses in place, so it is not const.
    double medianResponse_s();

private:
    std::int32_t firstTries_ = 0;
    std::vector<float> responses_s_;
};

// Where the progress page draws the lines between poor, fair and good.
struct KnowledgeThresholds {
    // Good: found first try at least 9 times in 10 (one miss in ten is a slip, one in five a
    // gap in the map of the neck)...
    double goodFirstTryRate = 0.9;
    // ...and found within 3 s at the median: the detector takes half a second of that, the rest
    // is finding the place, which on a known neck takes a second or two.
    double goodMedian_s = 3.0;
    // Poor: missed first more than 3 times in 10, worse than knowing it two times out of three...
    double poorFirstTryRate = 0.7;
    // ...or over 6 s at the median, which is searching the neck rather than knowing it.
    double poorMedian_s = 6.0;
};
inline constexpr KnowledgeThresholds kKnowledgeThresholds{};

Knowledge knowledgeOf(double firstTryRate, double medianResponse_s);
// How well a note or position is known, 0 weak .. 1 well known: the weak-note weights' measure.
double knowledgeScore(double firstTryRate, double medianResponse_s);
// The draw weight of a note with these figures: 1 for a note never asked, at most 4.
double weakNoteWeight(NoteFigures& figures);

// Where the mastery view draws the lines between learning, known and fluent. A place is judged by
// its last reviews only, so that what was slow a month ago does not hold back what is fast now.
struct MasteryThresholds {
    // The last 5 found targets at the place: one or two fast answers may be luck, five in a row
    // all first try are not, and five come up within a drill or two on one string.
    std::int32_t lastReviews = 5;
    // Known: all of them first try and a median under 2 s, finding the place without searching
    // (the detector takes about half a second of that).
    double knownMedian_s = 2.0;
    // Fluent: all first try and a median under 1 s, which leaves about half a second to think:
    // the place is reached without thinking of it.
    double fluentMedian_s = 1.0;
};
inline constexpr MasteryThresholds kMasteryThresholds{};

// The stage of a place asked `asked` times in all, whose last reviews (the last
// kMasteryThresholds.lastReviews of them, or all when fewer) had `lastFirstTries` first tries and
// this median response. Under that many reviews a place is still learning.
Mastery masteryOf(std::int32_t asked, std::int32_t lastFirstTries, double lastMedian_s);

// Gathers the rows into the report: the figures from those of the last 30 days, the mastery stages
// from all of them, which must come in the order they were found.
class ReportBuilder {
public:
    ReportBuilder(const DayBounds& days, const theory::Tuning& tuning);
    void add(const TargetRow& row);
    ProgressReport finish(double practice_s);

private:
    static constexpr std::int32_t kFrets = 25;
    static constexpr std::int32_t kPositions = 6 * kFrets;

    // A place's last reviews, oldest overwritten first.
    struct Recent {
        std::int32_t asked = 0;
        std::array<float, kMasteryThresholds.lastReviews> response_s{};
        std::array<bool, kMasteryThresholds.lastReviews> firstTry{};
        Mastery stage = Mastery::New;
        bool changed = false; // reviewed since its stage was last worked out
    };
    void review(std::size_t position, const TargetRow& row);
    // Works out the stages of the places reviewed since it last did, and their counts.
    void restage();
    // Writes the stage counts into every day before `day` not written yet.
    void closeDaysBefore(std::ptrdiff_t day);

    const DayBounds& days_;
    theory::Tuning tuning_;
    std::array<NoteFigures, kPositions> positions_;
    std::array<Recent, kPositions> recent_{};
    std::array<std::int32_t, kMasteryStages> stageCounts_{kPositions, 0, 0, 0};
    std::array<std::array<std::int32_t, kMasteryStages>, 30> dayStages_{};
    std::ptrdiff_t daysClosed_ = 0;
    std::array<NoteFigures, 30> dayFigures_;
    std::map<std::pair<std::int32_t, std::int32_t>, NoteFigures> notes_;
    std::int32_t targets_ = 0;
};

} // namespace history

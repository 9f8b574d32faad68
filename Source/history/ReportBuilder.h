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

// Gathers the rows of the last 30 days into the report.
class ReportBuilder {
public:
    explicit ReportBuilder(const DayBounds& days);
    void add(const TargetRow& row);
    ProgressReport finish(double practice_s);

private:
    static constexpr std::int32_t kFrets = 25;

    const DayBounds& days_;
    std::array<NoteFigures, 6 * kFrets> positions_;
    std::array<NoteFigures, 30> dayFigures_;
    std::map<std::pair<std::int32_t, std::int32_t>, NoteFigures> notes_;
    std::int32_t targets_ = 0;
};

} // namespace history

#include "history/ReportBuilder.h"

#include "theory/Fretboard.h"

#include <algorithm>
#include <ctime>

namespace history {

namespace {

constexpr std::int32_t kStrings = 6;
constexpr std::size_t kWeakestShown = 10;
constexpr double kFirstTryShare = 0.6;
constexpr double kFast_s = 1.5;
constexpr double kSlow_s = 6.0;
constexpr double kHeaviestExtra = 3.0;
// A note asked this often counts half as sure as one asked very often.
constexpr double kHalfSureAsked = 2.0;

// The order the table reads in: by the first-try rate it shows, the slower of two as often right,
// the surer finding (asked more often), then by note and string so that no order is left open.
bool weakerFirst(const WeakNote& a, const WeakNote& b)
{
    if (a.firstTryRate != b.firstTryRate) {
        return a.firstTryRate < b.firstTryRate;
    }
    if (a.medianResponse_s != b.medianResponse_s) {
        return a.medianResponse_s > b.medianResponse_s;
    }
    if (a.asked != b.asked) {
        return a.asked > b.asked;
    }
    return a.midiNote != b.midiNote ? a.midiNote < b.midiNote : a.stringIndex < b.stringIndex;
}

} // namespace

DayBounds lastDays(WallClock::time_point now)
{
    const std::time_t seconds = WallClock::to_time_t(now);
    std::tm today{};
    localtime_r(&seconds, &today);
    DayBounds days;
    for (int i = 0; i <= 30; ++i) {
        std::tm day = today;
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        day.tm_isdst = -1;
        day.tm_mday = today.tm_mday - 29 + i;
        days.bounds_ms[static_cast<std::size_t>(i)] = static_cast<std::int64_t>(std::mktime(&day)) * 1000;
        if (i < 30) {
            char date[16];
            std::strftime(date, sizeof date, "%Y-%m-%d", &day);
            days.dates[static_cast<std::size_t>(i)] = date;
        }
    }
    return days;
}

void NoteFigures::add(bool firstTry, double response_s)
{
    firstTries_ += firstTry ? 1 : 0;
    responses_s_.push_back(static_cast<float>(response_s));
}

double NoteFigures::firstTryRate() const
{
    return responses_s_.empty() ? 0.0
                                : static_cast<double>(firstTries_) / static_cast<double>(responses_s_.size());
}

double NoteFigures::medianResponse_s()
{
    if (responses_s_.empty()) {
        return 0.0;
    }
    const std::size_t middle = responses_s_.size() / 2;
    std::nth_element(responses_s_.begin(), responses_s_.begin() + static_cast<std::ptrdiff_t>(middle),
                     responses_s_.end());
    const double upper = responses_s_[middle];
    if (responses_s_.size() % 2 == 1) {
        return upper;
    }
    const double lower =
        *std::max_element(responses_s_.begin(), responses_s_.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2.0;
}

Knowledge knowledgeOf(double firstTryRate, double medianResponse_s)
{
    const KnowledgeThresholds& limits = kKnowledgeThresholds;
    if (firstTryRate < limits.poorFirstTryRate || medianResponse_s > limits.poorMedian_s) {
        return Knowledge::Poor;
    }
    if (firstTryRate >= limits.goodFirstTryRate && medianResponse_s <= limits.goodMedian_s) {
        return Knowledge::Good;
    }
    return Knowledge::Fair;
}

// Knowing a note means finding it at once and without a miss. The score weighs the first-try rate
// 0.6 and the speed 0.4; the speed falls linearly from 1 at a median response of 1.5 s or less to 0
// at 6 s or more. A note always found first try within 1.5 s scores 1, one always missed and found
// only after 6 s scores 0.
double knowledgeScore(double firstTryRate, double medianResponse_s)
{
    const double speed = std::clamp((kSlow_s - medianResponse_s) / (kSlow_s - kFast_s), 0.0, 1.0);
    return kFirstTryShare * firstTryRate + (1.0 - kFirstTryShare) * speed;
}

// 1 + 3 · (1 − score) · n / (n + 2) for a note asked n times: the weaker the note the heavier, up
// to 4, and a note asked only once or twice is not yet trusted to be weak. Bounded so that a
// drill still reaches every note of its selection.
double weakNoteWeight(NoteFigures& figures)
{
    const double asked = figures.asked();
    if (asked == 0.0) {
        return 1.0;
    }
    const double score = knowledgeScore(figures.firstTryRate(), figures.medianResponse_s());
    return 1.0 + kHeaviestExtra * (1.0 - score) * asked / (asked + kHalfSureAsked);
}

Mastery masteryOf(std::int32_t asked, std::int32_t lastFirstTries, double lastMedian_s)
{
    const MasteryThresholds& limits = kMasteryThresholds;
    if (asked <= 0) {
        return Mastery::New;
    }
    if (asked < limits.lastReviews || lastFirstTries < limits.lastReviews) {
        return Mastery::Learning;
    }
    if (lastMedian_s < limits.fluentMedian_s) {
        return Mastery::Fluent;
    }
    return lastMedian_s < limits.knownMedian_s ? Mastery::Known : Mastery::Learning;
}

ReportBuilder::ReportBuilder(const DayBounds& days, const theory::Tuning& tuning)
    : days_(days), tuning_(tuning)
{
}

void ReportBuilder::review(std::size_t position, const TargetRow& row)
{
    Recent& recent = recent_[position];
    const std::size_t slot = static_cast<std::size_t>(recent.asked % kMasteryThresholds.lastReviews);
    recent.response_s[slot] = static_cast<float>(row.response_s);
    recent.firstTry[slot] = row.firstTry;
    ++recent.asked;
    recent.changed = true;
}

void ReportBuilder::restage()
{
    for (Recent& recent : recent_) {
        if (!recent.changed) {
            continue;
        }
        recent.changed = false;
        std::int32_t lastFirstTries = 0;
        const auto kept =
            std::min<std::size_t>(static_cast<std::size_t>(recent.asked), recent.response_s.size());
        for (std::size_t i = 0; i < kept; ++i) {
            lastFirstTries += recent.firstTry[i] ? 1 : 0;
        }
        std::array<float, kMasteryThresholds.lastReviews> sorted = recent.response_s;
        std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(kept));
        const double median_s = kept % 2 == 1
                                    ? sorted[kept / 2]
                                    : (static_cast<double>(sorted[kept / 2 - 1]) + sorted[kept / 2]) / 2.0;
        const Mastery stage = masteryOf(recent.asked, lastFirstTries, median_s);
        --stageCounts_[static_cast<std::size_t>(recent.stage)];
        ++stageCounts_[static_cast<std::size_t>(stage)];
        recent.stage = stage;
    }
}

void ReportBuilder::closeDaysBefore(std::ptrdiff_t day)
{
    if (daysClosed_ < std::min<std::ptrdiff_t>(day, 30)) {
        restage();
    }
    for (; daysClosed_ < std::min<std::ptrdiff_t>(day, 30); ++daysClosed_) {
        dayStages_[static_cast<std::size_t>(daysClosed_)] = stageCounts_;
    }
}

void ReportBuilder::add(const TargetRow& row)
{
    const auto after = std::upper_bound(days_.bounds_ms.begin(), days_.bounds_ms.end(), row.foundAt_ms);
    const auto day = after - days_.bounds_ms.begin() - 1;
    closeDaysBefore(day);
    const std::int32_t fret = row.stringIndex >= 0 && row.stringIndex < kStrings
                                  ? row.midiNote - tuning_.openNote(row.stringIndex)
                                  : -1;
    // Only a target asked on a named string was asked at a place; one asked without a string may
    // have been played anywhere, so it counts by pitch alone.
    const bool atPlace = fret >= 0 && fret < kFrets;
    const auto position = static_cast<std::size_t>(row.stringIndex * kFrets + fret);
    if (atPlace && day < 30) {
        review(position, row);
    }
    if (day < 0 || day >= 30) {
        return;
    }
    ++targets_;
    dayFigures_[static_cast<std::size_t>(day)].add(row.firstTry, row.response_s);
    notes_[{row.midiNote, row.stringIndex}].add(row.firstTry, row.response_s);
    if (atPlace) {
        positions_[position].add(row.firstTry, row.response_s);
    }
}

ProgressReport ReportBuilder::finish(double practice_s)
{
    closeDaysBefore(30);
    restage();
    ProgressReport report;
    report.targets = targets_;
    report.practice_s = practice_s;
    for (std::int32_t string = 0; string < kStrings; ++string) {
        for (std::int32_t fret = 0; fret < kFrets; ++fret) {
            const auto index = static_cast<std::size_t>(string * kFrets + fret);
            if (recent_[index].asked > 0) {
                report.mastery.push_back(
                    PositionMastery{string, fret, tuning_.positionNote(string, fret), recent_[index].stage});
            }
            NoteFigures& figures = positions_[index];
            if (figures.asked() == 0) {
                continue;
            }
            PositionKnowledge known;
            known.stringIndex = string;
            known.fret = fret;
            known.midiNote = tuning_.positionNote(string, fret);
            known.asked = figures.asked();
            known.firstTryRate = figures.firstTryRate();
            known.medianResponse_s = figures.medianResponse_s();
            known.level = knowledgeOf(known.firstTryRate, known.medianResponse_s);
            report.positions.push_back(known);
        }
    }
    for (std::size_t i = 0; i < dayFigures_.size(); ++i) {
        DayFigures day;
        day.date = days_.dates[i];
        day.answered = dayFigures_[i].asked();
        day.firstTryRate = dayFigures_[i].firstTryRate();
        day.medianResponse_s = dayFigures_[i].medianResponse_s();
        day.positionsByStage = dayStages_[i];
        report.days.push_back(day);
    }
    for (auto& [key, figures] : notes_) {
        WeakNote weak;
        weak.midiNote = key.first;
        weak.stringIndex = key.second;
        weak.asked = figures.asked();
        weak.firstTryRate = figures.firstTryRate();
        weak.medianResponse_s = figures.medianResponse_s();
        weak.level = knowledgeOf(weak.firstTryRate, weak.medianResponse_s);
        (weak.stringIndex >= 0 ? report.weakest : report.weakestByPitch).push_back(weak);
    }
    for (std::vector<WeakNote>* listed : {&report.weakest, &report.weakestByPitch}) {
        std::sort(listed->begin(), listed->end(), weakerFirst);
        if (listed->size() > kWeakestShown) {
            listed->resize(kWeakestShown);
        }
    }
    return report;
}

} // namespace history

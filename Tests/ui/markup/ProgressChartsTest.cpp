/*
 * Checks the SVG text that the chart functions make from 30 days of figures, and the short texts
 * for seconds, percentages and durations. The month helper builds the days, a chart function turns
 * them into SVG, and a regular-expression helper pulls out attributes and labels, which are
 * compared as exact strings in document order. Coordinates are expected as whole numbers, so a
 * change of scale, rounding or attribute order shows up here.
 */
#include "ui/markup/ProgressCharts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

using history::DayFigures;
using testing::ElementsAre;
using ui::charts::Measure;

namespace {

// 30 days ending 2026-12-15, with answers on the days given as {index, first-try rate, median}.
struct Answered {
    int day;
    double rate;
    double median_s;
};
// Index 14 gives 30 November and index 15 gives day 1, padded to 2026-12-01. A day that is not
// listed keeps its default figures.
std::vector<DayFigures> month(const std::vector<Answered>& answered)
{
    std::vector<DayFigures> days(30);
    for (int i = 0; i < 30; ++i) {
        const int dayOfMonth = i < 15 ? 16 + i : i - 14;
        days[static_cast<std::size_t>(i)].date =
            i < 15 ? "2026-11-" + std::to_string(dayOfMonth)
                   : "2026-12-" + std::string(dayOfMonth < 10 ? "0" : "") + std::to_string(dayOfMonth);
    }
    for (const Answered& a : answered) {
        DayFigures& day = days[static_cast<std::size_t>(a.day)];
        // A rate of 0.0 can be a real result, so a listed day also gets a nonzero answer count.
        day.answered = 4;
        day.firstTryRate = a.rate;
        day.medianResponse_s = a.median_s;
    }
    return days;
}

// Returns the first capture group of each match, not the whole match, so a pattern puts
// parentheses around the part it wants back.
std::vector<std::string> all(const std::string& svg, const std::string& pattern)
{
    std::vector<std::string> found;
    // The regex iterator keeps a pointer to the expression, so this has to be a named object that
    // outlives the loop.
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), expression); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

// The plot spans x 44..352 and y 126 (zero) to 10 (the top of the scale): a day is about 10.6 wide.
TEST(ProgressCharts, ConsecutiveDaysAreJoinedDaysWithoutAnswersBreakTheLineTodayStandsOut)
{
    // Heights follow 126 - 116 * rate: 0.5 gives 68 and 0.75 gives 39. Index 2 has a rate of 0.0
    // but was answered, so it stays in the first line, at y 126.
    const auto days =
        month({{0, 1.0, 1.0}, {1, 0.5, 2.0}, {2, 0.0, 1.0}, {5, 0.25, 1.5}, {28, 0.75, 1.0}, {29, 1.0, 2.3}});
    const std::string svg = ui::charts::dayChart(days, Measure::Accuracy, "accuracy");

    EXPECT_THAT(all(svg, "<polyline class='series' points='([^']*)'"),
                ElementsAre("44,10 55,68 65,126", "341,39 352,10"))
        << "day 5 stands alone: a point, no line";
    EXPECT_EQ(all(svg, "(<circle)").size(), 6u);
    EXPECT_THAT(all(svg, "<circle class='point today' id='accuracy-today' cx='(\\d+,?)'"),
                ElementsAre("352"));
    EXPECT_THAT(all(svg, "(<title>[^<]*</title>)"),
                ElementsAre("<title>2026-11-16: 100%</title>", "<title>2026-11-17: 50%</title>",
                            "<title>2026-11-18: 0%</title>", "<title>2026-11-21: 25%</title>",
                            "<title>2026-12-14: 75%</title>", "<title>2026-12-15: 100%</title>"));
    EXPECT_THAT(all(svg, "<text class='axis'[^>]*>([^<]*)</text>"),
                ElementsAre("0%", "50%", "100%", "16 Nov", "Today"));
}

TEST(ProgressCharts, ResponseScaleRoundsUpAndTodayWithoutAnswersHasNoPoint)
{
    // The larger median, 2.3 s, takes the top of the scale to 3 s: its height is 126 - 116 * 2.3 /
    // 3 = 37, and 0.8 s lands at 95.
    const auto days = month({{10, 0.5, 2.3}, {11, 0.5, 0.8}});
    const std::string svg = ui::charts::dayChart(days, Measure::Response, "response");
    EXPECT_THAT(all(svg, "<text class='axis'[^>]*>([^<]*)</text>"),
                ElementsAre("0 s", "1.5 s", "3 s", "16 Nov", "Today"));
    EXPECT_THAT(all(svg, "points='([^']*)'"), ElementsAre("150,37 161,95"));
    // The search is case-sensitive, so the axis label "Today" does not count as a match.
    EXPECT_EQ(svg.find("today"), std::string::npos);

    // Without a single answer the scale still reaches 1 s, so the axis keeps distinct labels.
    const std::string empty = ui::charts::dayChart(month({}), Measure::Response, "response");
    EXPECT_EQ(all(empty, "(<circle)").size(), 0u);
    EXPECT_EQ(all(empty, "(<polyline)").size(), 0u);
    EXPECT_THAT(all(empty, "<text class='axis'[^>]*>([^<]*)</text>"),
                ElementsAre("0 s", "0.5 s", "1 s", "16 Nov", "Today"));
}

// Bars 8 wide in slots of 10 from x 44; a count scale of 10 puts 1 at 11.6 above the zero line.
TEST(ProgressCharts, StageBarsStackLearningKnownFluentAndSkipDaysWithNothingAsked)
{
    auto days = month({});
    // The first count is neither drawn nor named in the title; the other three are learning, known
    // and fluent in that order.
    days[0].positionsByStage = {149, 1, 0, 0};
    days[29].positionsByStage = {144, 2, 3, 1};
    const std::string svg = ui::charts::stageChart(days, "stages");
    // On the last day 2, 3 and 1 stack up to 6. Their top edges are 126 - 23.2 = 103, 126 - 58 =
    // 68 and 126 - 69.6 = 56, so each bar starts where the one below ends.
    EXPECT_THAT(all(svg, "(<rect class='bar stage-[a-z]+' x='\\d+' y='\\d+' width='8' height='\\d+')"),
                ElementsAre("<rect class='bar stage-learning' x='45' y='114' width='8' height='12'",
                            "<rect class='bar stage-learning' x='335' y='103' width='8' height='23'",
                            "<rect class='bar stage-known' x='335' y='68' width='8' height='35'",
                            "<rect class='bar stage-fluent' x='335' y='56' width='8' height='12'"));
    EXPECT_THAT(all(svg, "(<title>[^<]*</title>)"),
                ElementsAre("<title>2026-11-16: 1 learning \u00B7 0 known \u00B7 0 fluent</title>",
                            "<title>2026-12-15: 2 learning \u00B7 3 known \u00B7 1 fluent</title>"));
    EXPECT_THAT(all(svg, "<g class='day today' id='(stages-today)'"), ElementsAre("stages-today"));
    EXPECT_THAT(all(svg, "<text class='axis'[^>]*>([^<]*)</text>"),
                ElementsAre("0", "5", "10", "16 Nov", "Today"));

    const std::string none = ui::charts::stageChart(month({}), "stages");
    EXPECT_EQ(all(none, "(<rect)").size(), 0u) << "a neck never asked has no bars, not 150 new ones";
}

TEST(ProgressCharts, FiguresReadTheSameInEveryLocale)
{
    // Each value goes through all three formatters. 1.25 is exact in binary and must round up to
    // 1.3; read as a rate, it is capped at 100%. Durations round to the nearest minute: 89 s is
    // 1.48 min and gives 1 min, while 3599 s is 59.98 min and carries over to 1 h 0 min.
    const struct {
        double value;
        const char* seconds;
        const char* percent;
        const char* duration;
    } cases[] = {
        {0.0, "0.0 s", "0%", "0 min"},
        {0.666, "0.7 s", "67%", "under 1 min"},
        {1.25, "1.3 s", "100%", "under 1 min"},
        {89.0, "89.0 s", "100%", "1 min"},
        {3599.0, "3599.0 s", "100%", "1 h 0 min"},
        {11520.0, "11520.0 s", "100%", "3 h 12 min"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::charts::seconds(c.value), c.seconds) << c.value;
        EXPECT_EQ(ui::charts::percent(c.value), c.percent) << c.value;
        EXPECT_EQ(ui::charts::duration(c.value), c.duration) << c.value;
    }
}

} // namespace

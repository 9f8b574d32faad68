/*
 * Turns daily practice figures into SVG text and formats the numbers shown with them. Both charts
 * follow the same path: find the largest value, round it up to an axis top, map values to whole
 * coordinates, then append grid, labels and data to one string. The days must come oldest first,
 * since position in the vector alone decides the x coordinate and the last entry is treated as
 * today. An empty vector still yields a chart with its grid and value labels. Nothing is kept
 * between calls.
 */
#include "ui/markup/ProgressCharts.h"

#include "dom/Markup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ui::charts {

namespace {

// The viewBox, and the plot inside it: room for the value labels left and the dates below.
constexpr int width = 360;
constexpr int height = 150;
// The plot runs from x 44 to 352 and from y 10 to 126. y grows downwards in SVG, so plotBottom is
// where the value 0 lies.
constexpr int plotLeft = 44;
constexpr int plotRight = width - 8;
constexpr int plotTop = 10;
constexpr int plotBottom = height - 24;

std::string number(long value)
{
    return std::to_string(value);
}

// The smallest round value at least as large as value_s, so the axis reads 0, half, top.
double responseScale(double value_s)
{
    // 3.4 gives 4 and 11 gives 15. Beyond the table the top is the next full minute, so 61 gives
    // 120. The smallest result is 1, which keeps the later division by the top valid even when
    // there are no answers.
    constexpr std::array<double, 13> steps{1, 2, 3, 4, 5, 6, 8, 10, 15, 20, 30, 45, 60};
    for (double step : steps) {
        if (value_s <= step) {
            return step;
        }
    }
    return std::ceil(value_s / 60.0) * 60.0;
}

double valueOf(const history::DayFigures& day, Measure measure)
{
    return measure == Measure::Accuracy ? day.firstTryRate : day.medianResponse_s;
}

std::string label(double value, Measure measure)
{
    return measure == Measure::Accuracy ? percent(value) : seconds(value);
}

// An axis reads "3 s" rather than "3.0 s".
std::string axisLabel(double value, Measure measure)
{
    // Half of a top such as 15 is 7.5 and keeps its decimal through label, while 15 itself loses
    // it.
    if (measure == Measure::Response && value == std::floor(value)) {
        return number(std::lround(value)) + " s";
    }
    return label(value, measure);
}

// "2026-12-15" -> "15 Dec"; anything else as it is.
std::string shortDate(const std::string& date)
{
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Only the length and the dashes are checked here. The month is tested before it is used as an
    // index, and atoi drops a leading zero, so "2026-03-05" becomes "5 Mar". Text returned
    // unchanged is escaped because it goes straight into the markup.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        return dom::escapeMarkup(date);
    }
    const int month = std::atoi(date.substr(5, 2).c_str());
    const int day = std::atoi(date.substr(8, 2).c_str());
    if (month < 1 || month > 12) {
        return dom::escapeMarkup(date);
    }
    return number(day) + " " + months[static_cast<std::size_t>(month - 1)];
}

// content is inserted as it stands, so the caller has to pass text that is already escaped.
std::string text(long x, long y, const char* anchor, const std::string& content)
{
    return "<text class='axis' x='" + number(x) + "' y='" + number(y) + "' text-anchor='" + anchor + "'>" +
           content + "</text>";
}

// The smallest round count at least as large as count, so the axis reads 0, half, top.
long countScale(long count)
{
    // Every step is even, which makes the half-way label a whole number. Above 150 the count
    // itself is the top, and half of 151 is labelled 75. A count of 0 gives 2, so the top is never
    // zero.
    constexpr std::array<long, 9> steps{2, 4, 10, 20, 40, 60, 80, 100, 150};
    for (long step : steps) {
        if (count <= step) {
            return step;
        }
    }
    return count;
}

// name serves twice, as the ending of the bar's style class and as the word in the bar's title.
struct StageSeries {
    history::Mastery stage;
    const char* name;
};
// The order here is the stacking order from the bottom up and also the order of the counts in the
// title.
constexpr std::array<StageSeries, 3> stagesStacked{{{history::Mastery::Learning, "learning"},
                                                    {history::Mastery::Known, "known"},
                                                    {history::Mastery::Fluent, "fluent"}}};

// The stage's enum value is the array index, so the two must stay in step.
std::int32_t countOf(const history::DayFigures& day, history::Mastery stage)
{
    return day.positionsByStage[static_cast<std::size_t>(stage)];
}

} // namespace

std::string stageChart(const std::vector<history::DayFigures>& days, const std::string& idPrefix)
{
    long largest = 0;
    for (const auto& day : days) {
        long asked = 0;
        for (const StageSeries& series : stagesStacked) {
            asked += countOf(day, series.stage);
        }
        largest = std::max(largest, asked);
    }
    const long top = countScale(largest);
    const auto count = static_cast<long>(days.size());
    // Whole division gives each day the same slot: 30 days share 308 units as 10 each, with bars 8
    // wide and the remaining 8 units free at the right. The test avoids dividing by zero when
    // there are no days.
    const long slot = count > 0 ? (plotRight - plotLeft) / count : 0;
    const long barWidth = std::max(1L, slot - 2);
    const auto yOf = [&](long value) {
        return plotBottom -
               std::lround(static_cast<double>(value) * (plotBottom - plotTop) / static_cast<double>(top));
    };

    std::string svg = "<svg class='chart-svg' viewBox='0 0 " + number(width) + " " + number(height) +
                      "' preserveAspectRatio='xMidYMid meet'>";
    for (long value : {0L, top / 2, top}) {
        const long y = yOf(value);
        svg += "<line class='grid' x1='" + number(plotLeft) + "' y1='" + number(y) + "' x2='" +
               number(plotRight) + "' y2='" + number(y) + "'/>";
        svg += text(plotLeft - 6, y + 4, "end", number(value));
    }
    if (count > 0) {
        svg += text(plotLeft, height - 6, "start", shortDate(days.front().date));
        svg += text(plotRight, height - 6, "end", "Today");
    }
    for (long i = 0; i < count; ++i) {
        const auto& day = days[static_cast<std::size_t>(i)];
        std::string bars;
        std::string counts;
        long below = 0;
        for (const StageSeries& series : stagesStacked) {
            const long value = countOf(day, series.stage);
            // Zero counts are listed too, so a title always names all three stages even when a bar
            // has fewer pieces.
            counts += (counts.empty() ? "" : " \u00B7 ") + number(value) + " " + series.name;
            if (value > 0) {
                // The height is the difference between two rounded edges, not a rounded height, so
                // the pieces meet exactly. With a top of 20, 4 learning reach y 103 and 3 known
                // above them reach 85, giving a height of 18, although 3 alone would round to 17.
                const long y = yOf(below + value);
                bars += "<rect class='bar stage-" + std::string(series.name) + "' x='" +
                        number(plotLeft + i * slot + 1) + "' y='" + number(y) + "' width='" +
                        number(barWidth) + "' height='" + number(yOf(below) - y) + "'/>";
                below += value;
            }
        }
        // A day without any counted place adds no group at all, so the today id is also absent
        // when that day is the last.
        if (below == 0) {
            continue;
        }
        const bool today = i == count - 1;
        svg += "<g class='day" + std::string(today ? " today" : "") + "'" +
               (today ? " id='" + idPrefix + "-today'" : std::string()) + "><title>" +
               dom::escapeMarkup(day.date) + ": " + counts + "</title>" + bars + "</g>";
    }
    return svg + "</svg>";
}

std::string dayChart(const std::vector<history::DayFigures>& days, Measure measure,
                     const std::string& idPrefix)
{
    // Accuracy is a rate, so its axis always ends at 1. For response times only days with answers
    // take part in finding the top.
    double top = 1.0;
    if (measure == Measure::Response) {
        double largest = 0.0;
        for (const auto& day : days) {
            if (day.answered > 0) {
                largest = std::max(largest, day.medianResponse_s);
            }
        }
        top = responseScale(largest);
    }
    const auto count = static_cast<long>(days.size());
    const auto xOf = [&](long index) {
        // A single day sits at the right edge, under "Today", which also avoids dividing by count
        // - 1 when that is zero. Three days land at 44, 198 and 352.
        return count < 2 ? long{plotRight}
                         : plotLeft + std::lround(static_cast<double>(index) * (plotRight - plotLeft) /
                                                  static_cast<double>(count - 1));
    };
    const auto yOf = [&](double value) {
        const double share = std::clamp(value / top, 0.0, 1.0);
        return plotBottom - std::lround(share * (plotBottom - plotTop));
    };

    std::string svg = "<svg class='chart-svg' viewBox='0 0 " + number(width) + " " + number(height) +
                      "' preserveAspectRatio='xMidYMid meet'>";
    for (double share : {0.0, 0.5, 1.0}) {
        const long y = yOf(share * top);
        svg += "<line class='grid' x1='" + number(plotLeft) + "' y1='" + number(y) + "' x2='" +
               number(plotRight) + "' y2='" + number(y) + "'/>";
        svg += text(plotLeft - 6, y + 4, "end", axisLabel(share * top, measure));
    }
    if (count > 0) {
        svg += text(plotLeft, height - 6, "start", shortDate(days.front().date));
        svg += text(plotRight, height - 6, "end", "Today");
    }

    // The line runs through consecutive days with answers and breaks at every day without.
    std::string line;
    int linePoints = 0;
    // Closes the current run. A run of one day has no line to draw and is seen only as its circle.
    // Clearing both variables lets the next run start without a leading space.
    const auto endLine = [&] {
        if (linePoints > 1) {
            svg += "<polyline class='series' points='" + line + "'/>";
        }
        line.clear();
        linePoints = 0;
    };
    // Circles are collected apart and appended after all polylines, since SVG paints later
    // elements over earlier ones and the points should lie on top of the line.
    std::string points;
    for (long i = 0; i < count; ++i) {
        const auto& day = days[static_cast<std::size_t>(i)];
        if (day.answered <= 0) {
            // For answers on days 1, 2 and 4, day 3 ends the line between 1 and 2, and day 4
            // becomes a lone point.
            endLine();
            continue;
        }
        const std::string x = number(xOf(i));
        const std::string y = number(yOf(valueOf(day, measure)));
        line += (linePoints == 0 ? "" : " ") + x + "," + y;
        ++linePoints;
        const bool today = i == count - 1;
        points += "<circle class='point" + std::string(today ? " today" : "") + "'" +
                  (today ? " id='" + idPrefix + "-today'" : std::string()) + " cx='" + x + "' cy='" + y +
                  "' r='" + (today ? "5" : "3") + "'><title>" + dom::escapeMarkup(day.date) + ": " +
                  label(valueOf(day, measure), measure) + "</title></circle>";
    }
    // The last run has no gap after it to close it, so it is written here.
    endLine();
    return svg + points + "</svg>";
}

// Working in whole tenths keeps the decimal point out of the library's formatting: 1.46 becomes 15
// tenths and reads "1.5 s". Negative values read as 0.0 s.
std::string seconds(double value_s)
{
    const long tenths = std::lround(std::max(value_s, 0.0) * 10.0);
    return number(tenths / 10) + "." + number(tenths % 10) + " s";
}

std::string percent(double rate)
{
    return number(std::lround(std::clamp(rate, 0.0, 1.0) * 100.0)) + "%";
}

// 20 seconds round to 0 minutes and read "under 1 min", 30 seconds round up to "1 min", and 3599
// seconds become 60 minutes and read "1 h 0 min". Zero or less reads "0 min".
std::string duration(double total_s)
{
    const long minutes = std::lround(std::max(total_s, 0.0) / 60.0);
    if (minutes == 0 && total_s > 0.0) {
        return "under 1 min";
    }
    if (minutes < 60) {
        return number(minutes) + " min";
    }
    return number(minutes / 60) + " h " + number(minutes % 60) + " min";
}

} // namespace ui::charts

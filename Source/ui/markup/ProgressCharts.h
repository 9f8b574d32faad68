#pragma once

#include "history/ProgressReport.h"

#include <string>
#include <vector>

namespace ui::charts {

// What a day chart plots.
enum class Measure { Accuracy, Response };

// A line chart of one measure per day as inline SVG markup, oldest day left, the last day
// (today) right. Days without answers are gaps: the line breaks there and has no point. Today's
// point, when it has one, carries the class "today" and the id "<idPrefix>-today". Coordinates
// are integers in the chart's own viewBox; the look comes from the page's style sheet.
std::string dayChart(const std::vector<history::DayFigures>& days, Measure measure,
                     const std::string& idPrefix);

// A stacked bar chart of the places learning, known and fluent as of each day's end, as inline SVG
// markup like dayChart's: one bar per day (none for a day with no place asked yet), learning at the
// bottom. Today's bar carries the id "<idPrefix>-today"; each bar's title names its day and counts.
std::string stageChart(const std::vector<history::DayFigures>& days, const std::string& idPrefix);

// "1.5 s": seconds to one decimal, whatever the process locale.
std::string seconds(double value_s);
// "67%": a rate of 0..1 as a whole percentage.
std::string percent(double rate);
// "3 h 12 min", "12 min", "under 1 min", "0 min": a practice time, rounded to whole minutes.
std::string duration(double total_s);

} // namespace ui::charts

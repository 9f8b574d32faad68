#pragma once

#include <string>

namespace ui::board {

// The drawn fretboard of the note picker and the reference page. Geometry in dp: a label
// column, the open-string column and the nut stay pinned; frets 1 to 24 scroll sideways.
inline constexpr int labelWidth_dp = 72;
inline constexpr int openWidth_dp = 64;
inline constexpr int nutWidth_dp = 8;
inline constexpr int fretCount = 25; // frets 0 to 24

// Width of fret column 1..24: 84 dp shrinking by 2.8 % a fret, never below 52 dp.
int fretWidth(int fret);
// Sum of the widths of frets 1 to 24.
int scrollingWidth();

// One position: the cell ("cell-S-F") with its string line and its marker ("marker-S-F").
std::string cellMarkup(int stringIndex, int fret, int width_dp);
// One fret number ("fretno-F", data-fret) with its range bar, its number and its inlay dots.
std::string fretNumberMarkup(int fret, int width_dp, const std::string& extraClass,
                             const std::string& extraStyle);

// The two parts of the board, row for row: caption, six strings, fret numbers.
struct Markup {
    std::string pinned;    // labels, the open strings and the nut, into "fb-pinned"
    std::string scrolling; // frets 1 to 24, into "fb-inner"
};
Markup markup();

} // namespace ui::board

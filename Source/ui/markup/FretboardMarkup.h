#pragma once

#include "theory/Fretboard.h"
#include "theory/Notes.h"
#include "theory/Tuning.h"

#include <array>
#include <string>

namespace dom {
class Element;
class ElementDocument;
} // namespace dom

namespace ui::board {

// The drawn fretboard of the note picker and the reference page. Geometry in dp: a label
// column, the open-string column and the nut stay pinned; frets 1 to 24 scroll sideways.
inline constexpr int labelWidth_dp = 72;
inline constexpr int openWidth_dp = 64;
inline constexpr int nutWidth_dp = 8;
inline constexpr int fretCount = 25; // frets 0 to 24
inline constexpr int stringCount = theory::stringCount;

// Width of fret column 1..24: 84 dp shrinking by 2.8 % a fret, never below 52 dp.
int fretWidth(int fret);
// Sum of the widths of frets 1 to 24.
int scrollingWidth();

// One position: the cell ("cell-S-F") with its string line and its marker ("marker-S-F").
std::string cellMarkup(int stringIndex, int fret, int width_dp);
// One fret number ("fretno-F", data-fret) with its range bar, its number and its inlay dots.
std::string fretNumberMarkup(int fret, int width_dp, const std::string& extraClass,
                             const std::string& extraStyle);

// The two parts of the board, row for row: caption, six strings, fret numbers. Each string is
// named by its open note in the tuning.
struct Markup {
    std::string pinned;    // labels, the open strings and the nut, into "fb-pinned"
    std::string scrolling; // frets 1 to 24, into "fb-inner"
};
Markup markup(const theory::Tuning& tuning, theory::Spelling spelling);

// Handles of a board written into a document; null where the document lacks an element.
struct Elements {
    template <typename T> using PerPosition = std::array<std::array<T, fretCount>, stringCount>;
    PerPosition<dom::Element*> cells{};
    PerPosition<dom::Element*> markers{};
    std::array<dom::Element*, stringCount> badges{};
    std::array<dom::Element*, fretCount> fretNumbers{};
    dom::Element* scroll = nullptr; // "fb-scroll"
    dom::Element* board = nullptr;  // "board", around both parts
    // The open-string names ("fb-name") and what was last written into each.
    std::array<dom::Element*, stringCount> names{};
    std::array<std::string, stringCount> namesWritten{};
};
// Writes the board into the document's "fb-pinned" and "fb-inner" and looks up its elements.
Elements build(dom::ElementDocument& document, const theory::Tuning& tuning, theory::Spelling spelling);

// Names the strings by the tuning, rewriting only names that changed, and sets "left-handed" on
// "board", which the style sheet mirrors (nut on the right, frets rising to the left).
void showNeck(Elements& elements, const theory::Tuning& tuning, theory::Spelling spelling, bool leftHanded);

} // namespace ui::board

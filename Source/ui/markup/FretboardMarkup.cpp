/*
 * Generates the fretboard as markup strings, writes them into a document and hands back pointers
 * to the elements just made. markup composes the pinned and scrolling halves row by row from the
 * cell and number helpers, and build puts each half into its host element before it searches by
 * id. The ids built from string and fret numbers tie the two steps together, so a changed id has
 * to change in both. showNeck later works on the Elements that build returned and touches only
 * names and the mirroring class, leaving cells and markers alone.
 */
#include "ui/markup/FretboardMarkup.h"

#include "dom/ElementDocument.h"
#include "dom/Markup.h"
#include "theory/Fretboard.h"
#include "theory/Notes.h"

#include <algorithm>
#include <cmath>

namespace ui::board {

namespace {

// Fret 0 and the frets without an inlay give an empty string, so their "inlays" element is still
// written but stays empty.
std::string inlayDots(int fret)
{
    const std::string dot = "<span class='dot'></span>";
    if (fret == 12 || fret == 24) {
        return dot + dot;
    }
    switch (fret) {
    case 3:
    case 5:
    case 7:
    case 9:
    case 15:
    case 17:
    case 19:
    case 21:
        return dot;
    default:
        return {};
    }
}

std::string dp(int value)
{
    return std::to_string(value) + "dp";
}

} // namespace

// Fret 1 gives 84, fret 2 gives 81.648 and so 82, fret 12 gives 61. Fret 18 is the first to round
// to 52, and from fret 19 on the lower limit decides. The argument starts at 1, as the open column
// has its own constant width.
int fretWidth(int fret)
{
    // std::lround rounds halves away from zero.
    const long width = std::lround(84.0 * std::pow(0.972, fret - 1));
    return static_cast<int>(std::max(width, 52L));
}

// Adds the rounded widths rather than rounding one sum, so the total equals what the cells of a
// row really take up.
int scrollingWidth()
{
    int total = 0;
    for (int fret = 1; fret < fretCount; ++fret) {
        total += fretWidth(fret);
    }
    return total;
}

// stringIndex counts from 0 and goes into the ids as it is, so the cell of the first string at
// fret 3 is "cell-0-3". build searches for the same pattern.
std::string cellMarkup(int stringIndex, int fret, int width_dp)
{
    const std::string position = std::to_string(stringIndex) + "-" + std::to_string(fret);
    return "<div class='fb-cell" + std::string(fret == 0 ? " open" : "") + "' id='cell-" + position +
           "' style='width: " + dp(width_dp) + "'><div class='line'></div><div class='marker' id='marker-" +
           position + "'></div></div>";
}

// extraClass is appended straight after "fretno", so a class passed here needs a leading space.
// extraStyle follows a semicolon and can be a bare declaration such as a margin.
std::string fretNumberMarkup(int fret, int width_dp, const std::string& extraClass,
                             const std::string& extraStyle)
{
    const std::string number = std::to_string(fret);
    return "<div class='fretno" + extraClass + "' id='fretno-" + number + "' data-fret='" + number +
           "' style='width: " + dp(width_dp) + ";" + extraStyle +
           "'><div class='bar'></div><div class='num'>" + number + "</div><div class='inlays'>" +
           inlayDots(fret) + "</div></div>";
}

namespace {

// markup, build and showNeck all take the name from here. That keeps the text recorded in
// namesWritten comparable with a newly computed name.
std::string stringName(const theory::Tuning& tuning, int stringIndex, theory::Spelling spelling)
{
    return dom::escapeMarkup(theory::pitchClassName(tuning.openNote(stringIndex), spelling));
}

} // namespace

Markup markup(const theory::Tuning& tuning, theory::Spelling spelling)
{
    Markup result;
    result.pinned =
        "<div class='fb-caption'><span class='fb-caption-open' style='margin-left: " + dp(labelWidth_dp) +
        "; width: " + dp(openWidth_dp) + "'>OPEN</span></div>";
    // An empty caption row keeps this half level with the pinned one, which has the "OPEN" caption
    // in its first row.
    result.scrolling = "<div class='fb-caption'></div>";
    for (int s = 0; s < theory::stringCount; ++s) {
        const std::string string = std::to_string(s);
        // The ids use the index from 0, while the badge shows s + 1, so "badge-0" reads 1. The
        // badge comes before the name inside the label, an order build relies on when it takes the
        // second child.
        result.pinned += "<div class='fb-row g" + string + "'><div class='fb-str' id='str-" + string +
                         "' data-string='" + string + "' style='width: " + dp(labelWidth_dp) +
                         "'><div class='fb-badge' id='badge-" + string + "'>" + std::to_string(s + 1) +
                         "</div><div class='fb-name'>" + stringName(tuning, s, spelling) + "</div></div>" +
                         cellMarkup(s, 0, openWidth_dp) +
                         "<div class='fb-nut' style='width: " + dp(nutWidth_dp) + "'></div></div>";
        result.scrolling += "<div class='fb-row g" + string + "' id='row-" + string + "'>";
        for (int fret = 1; fret < fretCount; ++fret) {
            result.scrolling += cellMarkup(s, fret, fretWidth(fret));
        }
        result.scrolling += "</div>";
    }
    // The open string's number spans the open column and the nut, right of the labels.
    result.pinned +=
        "<div class='fb-numbers'>" +
        fretNumberMarkup(0, openWidth_dp + nutWidth_dp, "", "margin-left: " + dp(labelWidth_dp)) + "</div>";
    result.scrolling += "<div class='fb-numbers'>";
    for (int fret = 1; fret < fretCount; ++fret) {
        result.scrolling += fretNumberMarkup(fret, fretWidth(fret), "", "");
    }
    result.scrolling += "</div>";
    return result;
}

// Each call writes new elements into the hosts, so Elements from an earlier call must be replaced
// by the returned one.
Elements build(dom::ElementDocument& document, const theory::Tuning& tuning, theory::Spelling spelling)
{
    const Markup board = markup(tuning, spelling);
    if (dom::Element* pinned = document.GetElementById("fb-pinned")) {
        pinned->SetInnerRML(board.pinned);
    }
    if (dom::Element* inner = document.GetElementById("fb-inner")) {
        // The inner part gets an explicit width equal to the sum of its columns, the same
        // fretWidth values that markup gave the cells.
        inner->SetProperty("width", dp(scrollingWidth()));
        inner->SetInnerRML(board.scrolling);
    }
    Elements elements;
    elements.scroll = document.GetElementById("fb-scroll");
    elements.board = document.GetElementById("board");
    for (int s = 0; s < stringCount; ++s) {
        const std::string string = std::to_string(s);
        const auto row = static_cast<std::size_t>(s);
        elements.badges[row] = document.GetElementById("badge-" + string);
        if (dom::Element* label = document.GetElementById("str-" + string)) {
            // The name has no id of its own and is reached as child 1 of the label, after the
            // badge. The text that markup wrote is recorded beside it, so the first showNeck with
            // the same tuning and spelling rewrites nothing.
            elements.names[row] = label->GetChild(1);
            elements.namesWritten[row] = stringName(tuning, s, spelling);
        }
        for (int f = 0; f < fretCount; ++f) {
            const std::string position = string + "-" + std::to_string(f);
            elements.cells[row][static_cast<std::size_t>(f)] = document.GetElementById("cell-" + position);
            elements.markers[row][static_cast<std::size_t>(f)] =
                document.GetElementById("marker-" + position);
        }
    }
    for (int f = 0; f < fretCount; ++f) {
        elements.fretNumbers[static_cast<std::size_t>(f)] =
            document.GetElementById("fretno-" + std::to_string(f));
    }
    return elements;
}

void showNeck(Elements& elements, const theory::Tuning& tuning, theory::Spelling spelling, bool leftHanded)
{
    for (int s = 0; s < stringCount; ++s) {
        const auto row = static_cast<std::size_t>(s);
        const std::string name = stringName(tuning, s, spelling);
        // The record is updated together with the element, otherwise the next comparison would be
        // made against a stale name. Strings whose label was not found are passed over.
        if (elements.names[row] != nullptr && elements.namesWritten[row] != name) {
            elements.names[row]->SetInnerRML(name);
            elements.namesWritten[row] = name;
        }
    }
    if (elements.board != nullptr) {
        elements.board->SetClass("left-handed", leftHanded);
    }
}

} // namespace ui::board

/*
 * Draws the small preview by separating the decision from the drawing: compute turns a selection
 * and a tuning into a plain Look, and update copies that Look onto elements as classes and inlay
 * markup. attach has to come first, since it writes the grid and collects the element pointers
 * that update uses. Those pointers are found by child position, not by id, so attach and markup
 * must agree on the order of children. Every pointer may be null, and update tests each before
 * use.
 */
#include "ui/markup/MiniFretboard.h"

#include "dom/Element.h"
#include "theory/Fretboard.h"
#include "theory/NoteSelection.h"
#include "theory/Notes.h"
#include "theory/Tuning.h"

#include <algorithm>

namespace ui {

namespace {

// A range wider than the window is shown from fret 0 and no longer marks frets as outside.
constexpr int windowSpan = 12;

bool contains(const std::vector<int>& intervals, int interval)
{
    return std::find(intervals.begin(), intervals.end(), interval) != intervals.end();
}

} // namespace

// All strings share one row text, and every dot starts hidden until the first update shows it. The
// nut follows column 0, which makes a row 14 children long for 13 cells.
std::string MiniFretboard::markup()
{
    std::string row = "<div class=\"mb-row\">";
    for (int column = 0; column < columnCount; ++column) {
        row += "<div class=\"mb-cell\"><div class=\"mb-dot hidden\"></div></div>";
        if (column == 0) {
            row += "<div class=\"mb-nut\"></div>";
        }
    }
    row += "</div>";

    std::string text = "<div class=\"mb-rows\">";
    for (int string = 0; string < stringCount; ++string) {
        text += row;
    }
    text += "</div><div class=\"mb-inlays\">";
    for (int column = 0; column < columnCount; ++column) {
        text += "<div class=\"mb-inlay\"></div>";
    }
    text += "</div>";
    return text;
}

// Frets 5 to 9 start at 0, 12 to 15 start at 12, and 5 to 15 start at 5 because they reach past
// fret 12. Frets 0 to 13 span 13, more than the window can hold, and start at 0.
int MiniFretboard::windowStart(int fretFrom, int fretTo)
{
    return (fretTo < 13 || fretTo - fretFrom > windowSpan) ? 0 : fretFrom;
}

std::string MiniFretboard::inlayMarkup(int start, int column)
{
    const int fret = start + column;
    // The first column of a moved window carries its fret number in place of pips, even where that
    // fret would have them. At the nut it stays empty.
    if (column == 0) {
        return start == 0 ? std::string() : "<span class=\"mb-fretno\">" + std::to_string(fret) + "</span>";
    }
    // Reducing to one octave lets 15, 17, 19 and 21 match 3, 5, 7 and 9, and gives 24 the double
    // pip of 12.
    const int inOctave = fret % 12;
    if (fret > 0 && inOctave == 0) {
        return "<span class=\"mb-pip\"></span><span class=\"mb-pip\"></span>";
    }
    if (inOctave == 3 || inOctave == 5 || inOctave == 7 || inOctave == 9) {
        return "<span class=\"mb-pip\"></span>";
    }
    return {};
}

MiniFretboard::Look MiniFretboard::compute(const theory::NoteSelection& selection,
                                           const theory::Tuning& tuning)
{
    Look look;
    look.windowStart = windowStart(selection.fretFrom, selection.fretTo);
    // The same limit as in windowStart: once the range is too wide for the window, only the string
    // choice can make a dot count as outside.
    const bool rangeApplies = selection.fretTo - selection.fretFrom <= windowSpan;
    const bool chromatic = selection.isChromatic();
    const std::vector<int>& intervals = selection.pattern().intervals;

    for (int string = 0; string < stringCount; ++string) {
        for (int column = 0; column < columnCount; ++column) {
            const int fret = look.windowStart + column;
            // The interval is measured from the selection's root, so 0 is the root itself. It
            // indexes degrees directly and must lie within that array.
            const int interval = tuning.intervalAt(string, fret, selection.root);
            Dot& dot = look.dots[string][column];
            dot.enabled = selection.degrees[interval];
            if (!dot.enabled) {
                continue;
            }
            const bool inside = selection.strings[string] &&
                                (!rangeApplies || (selection.fretFrom <= fret && fret <= selection.fretTo));
            // An enabled dot gets exactly one of root, scale and chromatic. With a chromatic
            // selection every interval counts as in the scale, so the chromatic mark never
            // appears.
            const bool inScale = chromatic || contains(intervals, interval);
            dot.root = interval == 0;
            dot.scale = interval != 0 && inScale;
            dot.chromatic = interval != 0 && !inScale;
            dot.outside = !inside;
            // Only an open string can have a ring, and only while the window starts at the nut and
            // the string is selected and in range.
            dot.ring = look.windowStart == 0 && column == 0 && inside;
        }
    }
    for (int column = 0; column < columnCount; ++column) {
        look.inlays[column] = inlayMarkup(look.windowStart, column);
    }
    return look;
}

void MiniFretboard::clearReferences()
{
    cell_ = {};
    dot_ = {};
    nut_ = {};
    inlay_ = {};
    inlayRow_ = nullptr;
    container_ = nullptr;
}

// Old pointers are dropped before anything else, so a container with missing children leaves nulls
// rather than pointers into an earlier grid.
void MiniFretboard::attach(dom::Element* container)
{
    clearReferences();
    if (container == nullptr) {
        return;
    }
    container_ = container;
    container->SetInnerRML(markup());
    dom::Element* rows = container->GetChild(0);
    inlayRow_ = container->GetChild(1);
    if (rows == nullptr || inlayRow_ == nullptr) {
        return;
    }
    for (int string = 0; string < stringCount; ++string) {
        dom::Element* row = rows->GetChild(string);
        if (row == nullptr) {
            continue;
        }
        if (row->GetNumChildren() >= 2) {
            nut_[string] = row->GetChild(1);
        }
        for (int column = 0; column < columnCount; ++column) {
            // Child 1 is the nut, so cells after the open-string cell sit one further on.
            dom::Element* cell = row->GetChild(column == 0 ? 0 : column + 1);
            // With the nut as child 1, column 0 is child 0 and column 5 is child 6. The dot is the
            // cell's only child.
            cell_[string][column] = cell;
            dot_[string][column] = cell != nullptr ? cell->GetFirstChild() : nullptr;
        }
    }
    for (int column = 0; column < columnCount; ++column) {
        inlay_[column] = inlayRow_->GetChild(column);
    }
}

// Can be called again for every change of selection, tuning or hand, as each class is set on or
// off outright instead of toggled.
void MiniFretboard::update(const theory::NoteSelection& selection, const theory::Tuning& tuning,
                           bool leftHanded)
{
    if (container_ != nullptr) {
        container_->SetClass("left-handed", leftHanded);
    }
    const Look look = compute(selection, tuning);
    const bool atNut = look.windowStart == 0;
    for (int string = 0; string < stringCount; ++string) {
        if (nut_[string] != nullptr) {
            // Away from fret 0 the nut disappears and the first cell loses its open-string look,
            // because column 0 then stands for an ordinary fret.
            nut_[string]->SetClass("hidden", !atNut);
        }
        if (cell_[string][0] != nullptr) {
            cell_[string][0]->SetClass("mb-open", atNut);
        }
        for (int column = 0; column < columnCount; ++column) {
            dom::Element* element = dot_[string][column];
            if (element == nullptr) {
                continue;
            }
            const Dot& dot = look.dots[string][column];
            element->SetClass("hidden", !dot.enabled);
            // Leaving here skips five class changes for a dot nobody sees. They are all set again
            // when the dot is next enabled.
            if (!dot.enabled) {
                continue;
            }
            element->SetClass("root", dot.root);
            element->SetClass("scale", dot.scale);
            element->SetClass("chromatic", dot.chromatic);
            element->SetClass("outside", dot.outside);
            element->SetClass("ring", dot.ring);
        }
    }
    if (inlayRow_ != nullptr) {
        inlayRow_->SetClass("at-nut", atNut);
    }
    for (int column = 0; column < columnCount; ++column) {
        if (inlay_[column] != nullptr) {
            inlay_[column]->SetInnerRML(look.inlays[column]);
        }
    }
}

} // namespace ui

/*
 * Pins down the markup and the sizes of the large fretboard diagram. Widths are checked first,
 * then single cells and fret numbers as whole strings, and finally the assembled board by counting
 * and finding fragments. The board comes in two parts, a pinned one for fret 0 and a scrolling one
 * for the frets above it, and the tests make sure that ids are not shared between them.
 */
#include "ui/markup/FretboardMarkup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

using namespace ui::board;

namespace {

// Counts the places where the part begins. The search resumes one character after each hit, so
// overlapping matches count as well.
int count(const std::string& text, const std::string& part)
{
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(FretboardMarkup, FretsNarrowUpTheNeckToNoLessThan52)
{
    // Entry 0 belongs to fret 1, hence the index fret - 1 below.
    const int expected[] = {84, 82, 79, 77, 75, 73, 71, 69, 67, 65, 63, 61, 60, 58, 56, 55, 53};
    for (int fret = 1; fret <= 17; ++fret) {
        EXPECT_EQ(fretWidth(fret), expected[fret - 1]) << fret;
    }
    // From fret 18 on the width has reached its lower limit and stays there.
    for (int fret = 18; fret <= 24; ++fret) {
        EXPECT_EQ(fretWidth(fret), 52) << fret;
    }
    // The sum of all 24 frets: 1148 for the first seventeen and 7 * 52 = 364 for the rest.
    EXPECT_EQ(scrollingWidth(), 1512);
}

TEST(FretboardMarkup, CellsAndFretNumbersAreWrittenExactly)
{
    // The arguments are string, fret and width; 75 is the width of fret 5 in the table above. Fret
    // 0 adds the class open.
    EXPECT_EQ(cellMarkup(2, 5, 75),
              "<div class='fb-cell' id='cell-2-5' style='width: 75dp'><div class='line'></div>"
              "<div class='marker' id='marker-2-5'></div></div>");
    EXPECT_EQ(cellMarkup(0, 0, 64), "<div class='fb-cell open' id='cell-0-0' style='width: 64dp'><div "
                                    "class='line'></div><div class='marker' id='marker-0-0'></div></div>");
    // Fret 12 carries two inlay dots, and fret 4 keeps an empty inlays element.
    EXPECT_EQ(fretNumberMarkup(12, 61, "", ""),
              "<div class='fretno' id='fretno-12' data-fret='12' style='width: 61dp;'><div class='bar'></div>"
              "<div class='num'>12</div><div class='inlays'><span class='dot'></span><span "
              "class='dot'></span></div></div>");
    EXPECT_EQ(fretNumberMarkup(4, 77, "", ""),
              "<div class='fretno' id='fretno-4' data-fret='4' style='width: 77dp;'><div class='bar'></div>"
              "<div class='num'>4</div><div class='inlays'></div></div>");
}

TEST(FretboardMarkup, PinnedPartHoldsLabelsOpenStringsAndNutScrollingPartTheFrets)
{
    const Markup board = markup(theory::standardTuning(), theory::Spelling::Sharps);
    // Both parts need the same caption, six rows and number strip, so that they line up side by
    // side.
    for (const std::string* part : {&board.pinned, &board.scrolling}) {
        EXPECT_EQ(count(*part, "<div class='fb-caption'"), 1);
        EXPECT_EQ(count(*part, "<div class='fb-row g"), 6);
        EXPECT_EQ(count(*part, "<div class='fb-numbers'>"), 1);
    }
    EXPECT_EQ(count(board.pinned, "id='cell-"), 6);
    EXPECT_EQ(count(board.pinned, "class='fb-cell open' id='cell-5-0'"), 1);
    // Six strings with 24 frets each make 144 cells, none of them for fret 0.
    EXPECT_EQ(count(board.scrolling, "id='cell-"), 6 * 24);
    // The closing quote belongs to the search text, so it matches a complete id.
    for (const char* fretZero : {"cell-0-0'", "cell-5-0'", "marker-3-0'", "fretno-0'"}) {
        EXPECT_EQ(count(board.scrolling, fretZero), 0) << "fret 0 lives in the pinned part only";
        EXPECT_EQ(count(board.pinned, fretZero), 1);
    }
    // Both parts have rows, but the ids sit on the scrolling ones alone, which keeps them unique
    // in a document holding both.
    EXPECT_EQ(count(board.pinned, "id='row-"), 0);
    EXPECT_EQ(count(board.scrolling, "id='row-"), 6);
    // The left margin of 72 equals the string label's width, and the width of 72 equals the open
    // cell's 64 plus the nut's 8, so the number sits under both.
    EXPECT_THAT(board.pinned,
                testing::HasSubstr("id='fretno-0' data-fret='0' style='width: 72dp;margin-left: 72dp'"));
    EXPECT_THAT(
        board.pinned,
        testing::StartsWith("<div class='fb-caption'><span class='fb-caption-open' style='margin-left: 72dp; "
                            "width: 64dp'>OPEN</span></div>"));
    // The highest string is labelled 1 and named E; the lowest 6, E again.
    EXPECT_THAT(board.pinned, testing::HasSubstr("<div class='fb-row g0'><div class='fb-str' id='str-0' "
                                                 "data-string='0' style='width: 72dp'><div class='fb-badge' "
                                                 "id='badge-0'>1</div><div class='fb-name'>E</div></div>"));
    EXPECT_THAT(board.pinned, testing::HasSubstr("id='badge-5'>6</div><div class='fb-name'>E</div>"));
    EXPECT_THAT(board.pinned, testing::HasSubstr("<div class='fb-nut' style='width: 8dp'></div></div>"));
}

} // namespace

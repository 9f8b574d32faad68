/*
 * Checks the small fretboard diagram: which window of frets it shows, which role each dot takes
 * from the selection and tuning, and how that ends up as classes and inlays on elements. The
 * fixture loads a document, attaches the diagram to a container and reads the generated elements
 * back by position. Update can be called repeatedly on the same diagram, so several tests also
 * check that the state of an earlier call is replaced. One test goes on to render and reads the
 * result from the recording renderer.
 */
#include "ui/markup/MiniFretboard.h"

#include "dom/Context.h"
#include "dom/DirectoryFileInterface.h"
#include "dom/Log.h"
#include "support/TestPaths.h"
#include "support/dom/RecordingRenderer.h"
#include "theory/Catalogue.h"
#include "theory/NoteSelection.h"
#include "theory/Tuning.h"

#include <gtest/gtest.h>
#include <string>

using namespace theory;

namespace {

// Spelled with double quotes because the tests compare it as text with what GetInnerRML returns.
const std::string onePip = "<span class=\"mb-pip\"></span>";
const std::string twoPips = onePip + onePip;

// The role of every dot, string by string: R root, S scale, C chromatic, . hidden.
std::string roles(const ui::MiniFretboard::Look& look)
{
    std::string text;
    for (const auto& string : look.dots) {
        // A disabled dot is hidden whatever its other flags say, and root wins over scale. An
        // enabled dot without a role gives a question mark, so it stands out in a failed
        // comparison.
        for (const auto& dot : string)
            text += !dot.enabled ? '.' : dot.root ? 'R' : dot.scale ? 'S' : dot.chromatic ? 'C' : '?';
        text += '|';
    }
    return text;
}

// The string rows and the inlay row as generated, read back by position.
class MiniFretboardTest : public ::testing::Test {
protected:
    MiniFretboardTest()
        : files_(test::sourceDir() / "Tests" / "ui" / "fixtures"), context_("test", files_, renderer_, log_)
    {
        // The document is loaded but not shown; classes and children can be read without it being
        // visible.
        document_ = context_.LoadDocument("mini_fretboards.rml");
        container_ = document_->GetElementById("mini-setup");
        board_.attach(container_);
    }

    dom::Element* row(int string) { return container_->GetChild(0)->GetChild(string); }
    // The nut is child 1 of a row, between the open column and the rest. Column 0 is therefore
    // child 0, and column 5 is child 6.
    dom::Element* cell(int string, int column) { return row(string)->GetChild(column == 0 ? 0 : column + 1); }
    dom::Element* dot(int string, int column) { return cell(string, column)->GetFirstChild(); }
    dom::Element* nut(int string) { return row(string)->GetChild(1); }
    dom::Element* inlayRow() { return container_->GetChild(1); }
    std::string inlay(int column) { return inlayRow()->GetChild(column)->GetInnerRML(); }

    // A selection that differs from the default in its fret range alone.
    static NoteSelection frets(int from, int to)
    {
        NoteSelection selection;
        selection.fretFrom = from;
        selection.fretTo = to;
        return selection;
    }

    // Discards its lines. It is declared before the context, like the file interface and renderer,
    // because the context is constructed from all three.
    dom::Log log_{[](dom::Log::Type, const std::string&) {}};
    dom::DirectoryFileInterface files_;
    dom::RecordingRenderer renderer_;
    dom::Context context_;
    dom::ElementDocument* document_ = nullptr;
    dom::Element* container_ = nullptr;
    ui::MiniFretboard board_;
};

// Looks at the diagram as attach leaves it, before any update: thirteen cells and the nut make
// fourteen children in a row, and the dots all start hidden.
TEST_F(MiniFretboardTest, GeneratesSixRowsOfFourteenChildrenAndThirteenInlays)
{
    ASSERT_EQ(container_->GetNumChildren(), 2);
    EXPECT_TRUE(container_->GetChild(0)->IsClassSet("mb-rows"));
    ASSERT_EQ(container_->GetChild(0)->GetNumChildren(), 6);
    for (int string = 0; string < 6; ++string) {
        ASSERT_EQ(row(string)->GetNumChildren(), 14) << string;
        EXPECT_TRUE(nut(string)->IsClassSet("mb-nut"));
        for (int column = 0; column < 13; ++column) {
            EXPECT_TRUE(cell(string, column)->IsClassSet("mb-cell"));
            // GetClassNames gives the names in alphabetical order and not in the order they were
            // set, which matters for each exact comparison in these tests.
            EXPECT_EQ(dot(string, column)->GetClassNames(), "hidden mb-dot");
        }
    }
    EXPECT_TRUE(inlayRow()->IsClassSet("mb-inlays"));
    EXPECT_EQ(inlayRow()->GetNumChildren(), 13);
}

// With the window at the nut, column and fret number are the same, so the inlays are found at
// columns 3, 9 and 12.
TEST_F(MiniFretboardTest, OpenPositionShowsTheNutTheOpenColumnAndRingsOnOpenStrings)
{
    board_.update(frets(0, 12), standardTuning(), false);
    for (int string = 0; string < 6; ++string) {
        EXPECT_FALSE(nut(string)->IsClassSet("hidden"));
        EXPECT_TRUE(cell(string, 0)->IsClassSet("mb-open"));
        EXPECT_TRUE(dot(string, 0)->IsClassSet("ring"));
        EXPECT_FALSE(dot(string, 1)->IsClassSet("ring"));
        EXPECT_FALSE(dot(string, 0)->IsClassSet("hidden"));
    }
    EXPECT_TRUE(inlayRow()->IsClassSet("at-nut"));
    EXPECT_EQ(inlay(0), "");
    EXPECT_EQ(inlay(1), "");
    EXPECT_EQ(inlay(3), onePip);
    EXPECT_EQ(inlay(9), onePip);
    EXPECT_EQ(inlay(12), twoPips);
}

// Frets 5 to 9 fit between the nut and fret 12, so the window stays there. Columns 0 to 4 and 10
// to 12 are marked as outside instead of being removed.
TEST_F(MiniFretboardTest, NarrowLowRangeKeepsTheOpenWindowAndMarksFretsOutsideIt)
{
    board_.update(frets(5, 9), standardTuning(), false);
    EXPECT_TRUE(cell(0, 0)->IsClassSet("mb-open"));
    for (int column = 0; column < 13; ++column) {
        const bool outside = column < 5 || column > 9;
        EXPECT_EQ(dot(2, column)->IsClassSet("outside"), outside) << column;
    }
    // An open string outside the range gets no ring.
    EXPECT_FALSE(dot(2, 0)->IsClassSet("ring"));
}

// The range starts beyond fret 12, so the window moves to begin at 13 and column c stands for fret
// 13 + c.
TEST_F(MiniFretboardTest, HighRangeMovesTheWindowHidesTheNutAndNumbersTheFirstFret)
{
    board_.update(frets(13, 17), standardTuning(), false);
    for (int string = 0; string < 6; ++string) {
        EXPECT_TRUE(nut(string)->IsClassSet("hidden"));
        EXPECT_FALSE(cell(string, 0)->IsClassSet("mb-open"));
        EXPECT_FALSE(dot(string, 0)->IsClassSet("ring"));
    }
    EXPECT_FALSE(inlayRow()->IsClassSet("at-nut"));
    // With the nut gone, the first column has to say where on the neck the diagram begins.
    EXPECT_EQ(inlay(0), "<span class=\"mb-fretno\">13</span>");
    // Columns 2, 4, 6 and 8 are frets 15, 17, 19 and 21 with one pip each; column 11 is fret 24
    // with two.
    const struct {
        int column;
        std::string content;
    } inlays[] = {{1, ""},     {2, onePip}, {4, onePip},   {6, onePip},
                  {8, onePip}, {10, ""},    {11, twoPips}, {12, ""}};
    for (const auto& expected : inlays) {
        EXPECT_EQ(inlay(expected.column), expected.content) << "fret " << 13 + expected.column;
    }
    EXPECT_FALSE(dot(0, 4)->IsClassSet("outside")); // fret 17
    EXPECT_TRUE(dot(0, 5)->IsClassSet("outside"));  // fret 18
}

// Frets 2 to 17 are sixteen frets for thirteen columns. The diagram then falls back to the nut and
// marks nothing as outside, not even frets 0 and 1, and the open strings keep their ring.
TEST_F(MiniFretboardTest, RangeWiderThanTheWindowShowsFromTheNutWithNothingOutside)
{
    board_.update(frets(2, 17), standardTuning(), false);
    EXPECT_TRUE(cell(0, 0)->IsClassSet("mb-open"));
    for (int column = 0; column < 13; ++column) {
        EXPECT_FALSE(dot(5, column)->IsClassSet("outside")) << column;
    }
    EXPECT_TRUE(dot(5, 0)->IsClassSet("ring"));
}

TEST_F(MiniFretboardTest, DotsTakeTheirRoleFromTheScaleAndHideDisabledDegrees)
{
    // A natural minor on all twelve degrees, then only its own degrees.
    NoteSelection selection;
    selection.scaleIndex = findScale("natural-minor");
    // The degrees are still all switched on here, so notes outside the scale are visible as
    // chromatic.
    selection.preset = "custom";
    board_.update(selection, standardTuning(), false);
    // High E string: fret 5 is A (root), fret 1 is F (minor sixth), fret 2 is F# (outside the scale).
    EXPECT_EQ(dot(0, 5)->GetClassNames(), "mb-dot root");
    EXPECT_EQ(dot(0, 1)->GetClassNames(), "mb-dot scale");
    EXPECT_EQ(dot(0, 2)->GetClassNames(), "chromatic mb-dot");

    // Leaves just the scale's own degrees on, so F# at fret 2 changes from chromatic to hidden.
    selection.resetDegrees();
    // Switching a string off does not hide its dots. They keep their role and are marked as
    // outside, as A at fret 5 shows.
    selection.strings[0] = false;
    board_.update(selection, standardTuning(), false);
    EXPECT_TRUE(dot(0, 2)->IsClassSet("hidden"));
    EXPECT_EQ(dot(0, 5)->GetClassNames(), "mb-dot outside root");
    EXPECT_EQ(dot(1, 1)->GetClassNames(), "mb-dot scale"); // C on the B string
}

// A chord uses the same classes as a scale: its other tones count as scale, and the remaining
// notes as chromatic.
TEST_F(MiniFretboardTest, ChordSelectionsUseTheTriadsTones)
{
    NoteSelection selection;
    selection.type = SelectionType::Chord;
    selection.chordIndex = findChord("minor");
    selection.root = 4; // E minor: E G B
    selection.preset = "custom";
    board_.update(selection, standardTuning(), false);
    EXPECT_TRUE(dot(0, 0)->IsClassSet("root"));      // E
    EXPECT_TRUE(dot(0, 3)->IsClassSet("scale"));     // G
    EXPECT_TRUE(dot(0, 1)->IsClassSet("chromatic")); // F
}

// Drop D lowers the sixth string: its open D is the root of D major there, its E at fret 2; and a
// left-handed player's diagram carries the class the style sheet mirrors.
TEST_F(MiniFretboardTest, TheTuningPlacesTheNotesAndTheHandMirrorsTheDiagram)
{
    NoteSelection selection;
    selection.type = SelectionType::Chord;
    selection.chordIndex = findChord("major");
    selection.root = 2; // D F# A
    // Restricts the selection to the three chord tones, so a hidden dot means that the note is not
    // in the chord.
    selection.resetDegrees();
    board_.update(selection, *parseTuning("drop-d"), true);
    EXPECT_TRUE(dot(5, 0)->IsClassSet("root"));
    EXPECT_TRUE(dot(5, 0)->IsClassSet("ring"));
    EXPECT_TRUE(dot(5, 2)->IsClassSet("hidden")) << "E is no tone of D major";
    EXPECT_TRUE(dot(4, 0)->IsClassSet("scale")) << "the A string is untouched";
    EXPECT_TRUE(container_->IsClassSet("left-handed"));

    // The same selection in standard tuning on the same diagram: the open low string is E again
    // and hidden, fret 2 is F# and visible, and the left-handed class has to be taken off.
    board_.update(selection, standardTuning(), false);
    EXPECT_TRUE(dot(5, 0)->IsClassSet("hidden"));
    EXPECT_TRUE(dot(5, 2)->IsClassSet("scale"));
    EXPECT_FALSE(container_->IsClassSet("left-handed"));
}

// A selection that was never normalised reads an index outside its catalogue as the first entry.
TEST_F(MiniFretboardTest, IndicesOutsideTheCataloguesReadAsTheirFirstEntry)
{
    // The catalogue sizes are the first indices past the end, the nearest wrong values on that
    // side.
    const int scales = static_cast<int>(scaleCatalogue().size());
    const int chords = static_cast<int>(chordCatalogue().size());
    const struct {
        SelectionType type;
        int scaleIndex;
        int chordIndex;
    } cases[] = {
        {SelectionType::Scale, -1, 0},              // before the first scale
        {SelectionType::Scale, scales, chords},     // past the last scale
        {SelectionType::Chord, 0, -1},              // before the first chord
        {SelectionType::Chord, scales, chords},     // past the last chord
        {static_cast<SelectionType>(6), scales, 0}, // an unknown type shows a scale
    };
    for (const auto& c : cases) {
        NoteSelection selection;
        selection.type = c.type;
        selection.scaleIndex = c.scaleIndex;
        selection.chordIndex = c.chordIndex;
        selection.root = 4;
        // The same degrees are used in all the cases, so a difference in the result can come only
        // from the type and the indices.
        selection.degrees = {true, false, true, false, true, false, false, true, false, false, true, false};
        // The reference keeps the type and everything else, with both indices set to the first
        // entry.
        NoteSelection first = selection;
        first.scaleIndex = 0;
        first.chordIndex = 0;
        const std::string expected = roles(ui::MiniFretboard::compute(first, standardTuning()));
        EXPECT_EQ(roles(ui::MiniFretboard::compute(selection, standardTuning())), expected)
            << static_cast<int>(c.type) << " " << c.scaleIndex << " " << c.chordIndex;
        // The comparison above stays in the computed look; this sends the same selection through
        // the elements. The root is E, which is the open high string.
        board_.update(selection, standardTuning(), false);
        EXPECT_TRUE(dot(0, 0)->IsClassSet("root"));
    }
}

// A diagram attached to an element that does not exist must accept updates quietly and not disturb
// its neighbour.
TEST_F(MiniFretboardTest, MissingContainerLeavesTheOtherDiagramWorking)
{
    ui::MiniFretboard missing;
    missing.attach(document_->GetElementById("no-such-container"));
    missing.update(frets(13, 17), standardTuning(), false);

    board_.update(frets(13, 17), standardTuning(), false);
    EXPECT_TRUE(nut(0)->IsClassSet("hidden"));
    // The other container in the same document has stayed empty, so nothing was generated in the
    // wrong place.
    EXPECT_EQ(document_->GetElementById("mini-round")->GetNumChildren(), 0);
}

TEST_F(MiniFretboardTest, ClassesAndInlaysReachThePage)
{
    document_->Show();
    board_.update(frets(13, 17), standardTuning(), false);
    // The recording renderer knows the page only after a render, so the update has to come before
    // it and the lookups after.
    context_.Render();
    const dom::PageMirror& page = renderer_.page();
    // The renderer's copy of the page is searched by the element's uid, which ties its node to the
    // element in the document.
    const dom::PageMirror::Node* shown = page.node(nut(3)->uid());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(page.hasClass(shown, "hidden"));
    // The text alone, without the span that the inlay's markup wraps around it.
    EXPECT_EQ(page.textOf(page.node(inlayRow()->GetChild(0)->uid())), "13");
}

} // namespace

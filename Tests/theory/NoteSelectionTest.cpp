/*
 * Checks how a selection of pattern, root, strings and frets turns into positions and notes, and
 * how its parts are kept consistent. Degrees are flags indexed by semitones above the root, and
 * positions() and notes() filter the fretboard of a given tuning by them. The preset names where
 * the degrees came from: resetDegrees() and applyPreset() set both together, and normalise() makes
 * them agree again after fields were changed directly. The descriptions at the end turn the same
 * fields into text.
 */
#include "theory/NoteSelection.h"

#include "support/Selections.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace theory;

namespace {

using test::chordSelection;
using test::Degrees;
using test::degreesAt;
using test::expectNormalised;
using test::scaleSelection;

} // namespace

TEST(NoteSelection, DefaultSelectionYieldsEveryNoteOnAllStringsUpToFret12)
{
    const NoteSelection s;
    EXPECT_TRUE(s.isChromatic());
    EXPECT_EQ(s.root, 9);
    EXPECT_EQ(s.preset, "custom");
    const auto positions = s.positions(theory::standardTuning());
    // Six strings with frets 0 to 12 make 6 * 13 = 78 positions, listed string by string from the
    // highest, so index 13 is the open second string.
    ASSERT_EQ(positions.size(), 78u);
    EXPECT_EQ(positions.front(), (Position{0, 0, 64}));
    EXPECT_EQ(positions[13], (Position{1, 0, 59}));
    EXPECT_EQ(positions.back(), (Position{5, 12, 52}));
    const auto notes = s.notes(theory::standardTuning());
    // Strings overlap, so the 78 positions sound just the 37 notes from 40, the open lowest
    // string, to 76, fret 12 of the highest.
    ASSERT_EQ(notes.size(), 37u);
    EXPECT_EQ(notes.front(), 40);
    EXPECT_EQ(notes.back(), 76);
}

TEST(NoteSelection, PositionsKeepOnlyWantedDegreesOnEnabledStringsWithinTheFrets)
{
    // Pentatonic degrees are 0, 3, 5, 7 and 10. With root 9, the open low string gives 40 - 9 =
    // 31, that is 7, and is kept; fret 1 gives 8 and is dropped.
    NoteSelection s = scaleSelection("minor-pentatonic", 9);
    s.strings = {false, false, false, false, false, true};
    s.fretTo = 5;
    EXPECT_EQ(s.positions(theory::standardTuning()),
              (std::vector<Position>{{5, 0, 40}, {5, 3, 43}, {5, 5, 45}}));

    s.strings = {true, false, false, false, false, true};
    s.fretFrom = 5;
    s.fretTo = 5;
    // Positions follow the string order, so 69 precedes 45 here, while notes() sorts by pitch.
    EXPECT_EQ(s.positions(theory::standardTuning()), (std::vector<Position>{{0, 5, 69}, {5, 5, 45}}));
    EXPECT_EQ(s.notes(theory::standardTuning()), (std::vector<int>{45, 69}));

    // Empty braces set all six flags to false.
    s.strings = {};
    EXPECT_TRUE(s.notes(theory::standardTuning()).empty());
}

TEST(NoteSelection, NotesAreDistinctAndAscendingAcrossStrings)
{
    NoteSelection s = chordSelection("major", 4);
    s.fretTo = 24;
    const auto notes = s.notes(theory::standardTuning());
    EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end()));
    // In a sorted list equal notes are neighbours, so finding no equal pair proves the notes
    // distinct.
    EXPECT_EQ(std::adjacent_find(notes.begin(), notes.end()), notes.end());
    EXPECT_EQ(notes.front(), 40);
    EXPECT_EQ(notes.back(), 88);
    for (int note : notes) {
        // Works out the interval above the root E without using the selection's own degrees.
        const int interval = ((note - 4) % 12 + 12) % 12;
        EXPECT_TRUE(interval == 0 || interval == 4 || interval == 7) << note;
    }
}

TEST(NoteSelection, PositionsNeverLeaveTheFretboardEvenBeforeNormalising)
{
    NoteSelection s;
    // The extreme frets must be limited to 0 to 24 before any loop runs over them, giving 6 * 25 =
    // 150 positions. The lowest int is written as a subtraction because 2147483648 does not fit an
    // int literal.
    s.fretFrom = -2147483647 - 1;
    s.fretTo = 2147483647;
    s.root = -13;
    const auto positions = s.positions(theory::standardTuning());
    EXPECT_EQ(positions.size(), 150u);
    EXPECT_EQ(positions.back(), (Position{5, 24, 64}));
}

TEST(NoteSelection, ResetDegreesTakesThePatternsDegreeSet)
{
    // Degrees count from the root, so the different roots in these cases leave no trace in the
    // expected sets.
    const struct {
        NoteSelection selection;
        Degrees degrees;
    } cases[] = {
        {chordSelection("minor", 9), degreesAt({0, 3, 7})},
        {chordSelection("diminished", 0), degreesAt({0, 3, 6})},
        {scaleSelection("major", 2), degreesAt({0, 2, 4, 5, 7, 9, 11})},
        {scaleSelection("chromatic", 0), degreesAt({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.selection.degrees, c.degrees) << c.selection.pattern().key;
        EXPECT_EQ(c.selection.preset, "all");
    }
}

TEST(NoteSelection, ApplyPresetTakesSubPatternsOfTheScaleOnly)
{
    NoteSelection s = scaleSelection("natural-minor", 9);
    EXPECT_TRUE(s.applyPreset("pent:0:minor-pentatonic"));
    EXPECT_EQ(s.degrees, degreesAt({0, 3, 5, 7, 10}));
    EXPECT_EQ(s.preset, "pent:0:minor-pentatonic");

    // A preset is taken from the whole scale and not from the degrees set before it: 2 and 8 are
    // not in the pentatonic just applied.
    EXPECT_TRUE(s.applyPreset("chord:2:diminished"));
    EXPECT_EQ(s.degrees, degreesAt({2, 5, 8}));

    // A refused key must leave the selection untouched. "chord:2:major" is well formed but needs
    // the offsets 6 and 9, which natural minor lacks; "custom" describes a state and cannot be
    // applied.
    const NoteSelection before = s;
    for (const char* key : {"chord:2:major", "pent:5:nonsense", "", "custom", "All"}) {
        EXPECT_FALSE(s.applyPreset(key)) << key;
        EXPECT_EQ(s, before) << key;
    }

    EXPECT_TRUE(s.applyPreset("all"));
    EXPECT_EQ(s.degrees, degreesAt({0, 2, 3, 5, 7, 8, 10}));
    EXPECT_EQ(s.preset, "all");

    // A chord has no sub-patterns to choose, so even the key that spells its own notes is refused.
    // Starting from "custom" makes the later change to "all" visible.
    NoteSelection chord = chordSelection("minor", 9);
    chord.preset = "custom";
    const NoteSelection chordBefore = chord;
    EXPECT_FALSE(chord.applyPreset("chord:0:minor"));
    EXPECT_EQ(chord, chordBefore);
    EXPECT_TRUE(chord.applyPreset("all"));
    EXPECT_EQ(chord.preset, "all");
}

TEST(NoteSelection, NormaliseBringsIndicesRootAndFretsIntoRange)
{
    // An index outside its catalogue falls back to 0 instead of the nearest end: scale 13 becomes
    // 0. Roots are reduced modulo 12, so -1 becomes 11. Frets are limited to 0 to 24 and put in
    // order, 30 and -2 becoming 0 and 24, and the anchor is then moved into that range: 20 with
    // frets 3 to 9 becomes 9.
    const struct {
        int scaleIndex, chordIndex, root, fretFrom, fretTo, fretAnchor;
        int expectedScale, expectedChord, expectedRoot, expectedFrom, expectedTo, expectedAnchor;
    } cases[] = {
        {4, 3, 14, 0, 12, 0, 4, 3, 2, 0, 12, 0},
        {13, 4, -1, 30, -2, 5, 0, 0, 11, 0, 24, 5},
        {-1, -1, -2147483647 - 1, 9, 3, 0, 0, 0, 4, 3, 9, 3},
        {12, 0, 2147483647, 3, 9, 20, 12, 0, 7, 3, 9, 9},
        {0, 0, 0, 5, 5, -7, 0, 0, 0, 5, 5, 5},
    };
    for (const auto& c : cases) {
        NoteSelection s;
        s.scaleIndex = c.scaleIndex;
        s.chordIndex = c.chordIndex;
        s.root = c.root;
        s.fretFrom = c.fretFrom;
        s.fretTo = c.fretTo;
        s.fretAnchor = c.fretAnchor;
        s.normalise();
        EXPECT_EQ(s.scaleIndex, c.expectedScale);
        EXPECT_EQ(s.chordIndex, c.expectedChord);
        EXPECT_EQ(s.root, c.expectedRoot) << c.root;
        EXPECT_EQ(s.fretFrom, c.expectedFrom);
        EXPECT_EQ(s.fretTo, c.expectedTo);
        EXPECT_EQ(s.fretAnchor, c.expectedAnchor);
    }
}

TEST(NoteSelection, NormaliseMakesThePresetAgreeWithTheDegrees)
{
    // A preset stays if the degrees match it, and "custom" stays whatever they are. Otherwise the
    // full scale gives "all" and anything else "custom", so a pentatonic key with all seven scale
    // degrees turns into "all".
    const Degrees minorScale = degreesAt({0, 2, 3, 5, 7, 8, 10});
    const Degrees minorPentatonic = degreesAt({0, 3, 5, 7, 10});
    const Degrees edited = degreesAt({0, 2, 3, 5, 7, 8});
    const struct {
        const char* preset;
        Degrees degrees;
        const char* expected;
    } scaleCases[] = {
        {"all", minorScale, "all"},
        {"all", edited, "custom"},
        {"custom", minorScale, "custom"},
        {"custom", edited, "custom"},
        {"pent:0:minor-pentatonic", minorPentatonic, "pent:0:minor-pentatonic"},
        {"pent:0:minor-pentatonic", edited, "custom"},
        {"pent:0:minor-pentatonic", minorScale, "all"},
        {"pent:5:nonsense", minorScale, "all"},
        {"pent:5:nonsense", edited, "custom"},
        {"", minorScale, "all"},
        {"All", edited, "custom"},
    };
    for (const auto& c : scaleCases) {
        NoteSelection s = scaleSelection("natural-minor", 9);
        s.preset = c.preset;
        s.degrees = c.degrees;
        s.normalise();
        EXPECT_EQ(s.preset, c.expected) << c.preset;
    }

    NoteSelection chord = chordSelection("minor", 9);
    chord.preset = "chord:0:minor";
    chord.normalise();
    EXPECT_EQ(chord.preset, "all");
    chord.preset = "chord:0:minor";
    // Index 3 is the minor third; without it the degrees are no longer the whole chord.
    chord.degrees[3] = false;
    chord.normalise();
    EXPECT_EQ(chord.preset, "custom");
}

TEST(NoteSelection, NormaliseResetsTypeAndLabelsThatMeanNothing)
{
    NoteSelection s;
    s.type = static_cast<SelectionType>(7);
    s.labels = static_cast<LabelMode>(-1);
    s.normalise();
    EXPECT_EQ(s.type, SelectionType::Scale);
    EXPECT_EQ(s.labels, LabelMode::Degrees);
}

TEST(NoteSelection, Descriptions)
{
    // The chromatic scale has the same notes from any root, so its description leaves the root
    // out.
    EXPECT_EQ(NoteSelection().patternDescription(), "Chromatic");
    EXPECT_EQ(scaleSelection("chromatic", 3).patternDescription(), "Chromatic");
    EXPECT_EQ(scaleSelection("natural-minor", 9).patternDescription(), "A Natural minor (Aeolian)");
    EXPECT_EQ(chordSelection("minor", 0).patternDescription(), "C Minor");
    EXPECT_EQ(chordSelection("major", 1).patternDescription(), "C\xE2\x99\xAF Major");

    // Flags run from string 1, the highest, to string 6, and one enabled string gets the singular
    // form.
    const struct {
        std::array<bool, 6> strings;
        const char* text;
    } stringCases[] = {
        {{true, true, true, true, true, true}, "All strings"},
        {{false, false, false, false, false, false}, "No strings"},
        {{false, false, false, false, false, true}, "String 6 \xC2\xB7 E"},
        {{true, true, false, false, false, false}, "Strings 1 \xC2\xB7 E, 2 \xC2\xB7 B"},
        {{false, true, false, true, true, false}, "Strings 2 \xC2\xB7 B, 4 \xC2\xB7 D, 5 \xC2\xB7 A"},
    };
    for (const auto& c : stringCases) {
        NoteSelection s;
        s.strings = c.strings;
        EXPECT_EQ(s.stringsDescription(theory::standardTuning(), theory::Spelling::Sharps), c.text);
    }

    // Fret 0 alone has its own wording, but as the start of a range it is written as a number. The
    // dash is split from the digits so that its hex escape ends there.
    const struct {
        int from, to;
        const char* text;
    } fretCases[] = {
        {0, 0, "Open strings"},
        {5, 5, "Fret 5"},
        {3, 7,
         "Frets 3\xE2\x80\x93"
         "7"},
        {0, 12,
         "Frets 0\xE2\x80\x93"
         "12"},
    };
    for (const auto& c : fretCases) {
        NoteSelection s;
        s.fretFrom = c.from;
        s.fretTo = c.to;
        EXPECT_EQ(s.fretsDescription(), c.text);
    }
}

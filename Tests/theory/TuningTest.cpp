/*
 * Checks tunings: the named ones, custom ones read from text, and the notes they give to positions
 * and selections. parseTuning() accepts a catalogue key or six note numbers and returns no value
 * for anything else, while tuningText() writes a tuning back in a form that parses to the same
 * one. Open notes are stored from the highest string down, but a written list starts at the
 * lowest, so reading reverses the order.
 */
#include "theory/Tuning.h"

#include "theory/Catalogue.h"
#include "theory/NoteSelection.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace theory;

TEST(Tuning, EveryNamedTuningHasItsOpenStringsFromTheHighestString)
{
    const struct {
        const char* key;
        const char* name;
        std::array<int, stringCount> openNotes;
    } cases[] = {
        {"standard", "Standard tuning", {64, 59, 55, 50, 45, 40}},
        {"drop-d", "Drop D", {64, 59, 55, 50, 45, 38}},
        {"half-step-down", "Half-step down", {63, 58, 54, 49, 44, 39}},
        {"dadgad", "DADGAD", {62, 57, 55, 50, 45, 38}},
        {"open-g", "Open G", {62, 59, 55, 50, 43, 38}},
        {"open-d", "Open D", {62, 57, 54, 50, 45, 38}},
        {"open-e", "Open E", {64, 59, 56, 52, 47, 40}},
        {"all-fourths", "All fourths", {65, 60, 55, 50, 45, 40}},
    };
    ASSERT_EQ(tuningCatalogue().size(), std::size(cases));
    for (const auto& c : cases) {
        const auto tuning = parseTuning(c.key);
        // The checks below dereference the optional, so an unknown key has to end the test.
        ASSERT_TRUE(tuning) << c.key;
        EXPECT_EQ(tuning->openNotes, c.openNotes) << c.key;
        EXPECT_EQ(tuning->name(), c.name);
        EXPECT_EQ(tuningText(*tuning), c.key);
        EXPECT_GE(*std::min_element(c.openNotes.begin(), c.openNotes.end()), lowestOpenNote) << c.key;
    }
    EXPECT_EQ(standardTuning(), *parseTuning("standard"));
}

TEST(Tuning, ListsOfSixNotesAreReadFromTheLowestString)
{
    // Commas and spaces both separate notes. Reversed, the list equals the open notes of open-g,
    // and the name follows from the notes and not from how they were entered.
    const auto custom = parseTuning("38, 43 50 55 59 62");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->openNotes, (std::array<int, stringCount>{62, 59, 55, 50, 43, 38}));
    EXPECT_EQ(custom->name(), "Open G") << "a list that is a named tuning is that tuning";

    // Standard tuning with the highest string two semitones lower matches no named tuning, so its
    // text is the list itself, lowest string first.
    const auto own = parseTuning("40 45 50 55 59 62");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->name(), "Custom tuning");
    EXPECT_EQ(tuningText(*own), "40 45 50 55 59 62");
    EXPECT_EQ(parseTuning(tuningText(*own)), own);

    // Besides unknown keys and wrong counts, this covers notes out of range, such as 37 just below
    // the accepted 38, and forms that are not plain numbers. "0064" is refused for its form, since
    // the list with 64 would be standard tuning.
    for (const char* bad : {"", "Standard", "drop-c", "40 45 50 55 59", "40 45 50 55 59 64 69",
                            "37 45 50 55 59 64", "40 45 50 55 59 70", "40 45 50 55 59 6.4",
                            "40 45 50 55 59 -64", "40 45 50 55 59 0064", "40;45;50;55;59;64"}) {
        EXPECT_EQ(parseTuning(bad), std::nullopt) << bad;
    }
}

TEST(Tuning, PositionsSoundTheOpenNoteAndTheFret)
{
    const Tuning dropD = *parseTuning("drop-d");
    EXPECT_EQ(dropD.positionNote(5, 0), 38);
    // Fret 2 on the lowered string sounds 40, the open note of that string in standard tuning.
    EXPECT_EQ(dropD.positionNote(5, 2), 40);
    EXPECT_EQ(dropD.positionNote(0, 24), 88);
    // 38 - 2 = 36 reduces to 0, so the open string is the root of D; above A it is 38 - 9 = 29,
    // that is 5.
    EXPECT_EQ(dropD.intervalAt(5, 0, 2), 0);
    EXPECT_EQ(dropD.intervalAt(5, 0, 9), 5);
    EXPECT_EQ(dropD.stringLabel(5, Spelling::Sharps), "6 \u00B7 D");
    EXPECT_EQ(parseTuning("half-step-down")->stringLabel(0, Spelling::Flats), "1 \u00B7 E\u266D");
    EXPECT_THROW(dropD.openNote(6), std::out_of_range);
}

// A selection keeps its strings and frets: in another tuning the same places sound other notes.
TEST(Tuning, ASelectionMeansTheSameFretsInAnotherTuning)
{
    // The default selection is chromatic, so every fret in the range counts and the notes show the
    // shift of the string alone.
    NoteSelection selection;
    selection.strings = {false, false, false, false, false, true};
    selection.fretFrom = 0;
    selection.fretTo = 2;
    const std::vector<int> standard = selection.notes(standardTuning());
    const std::vector<int> dropD = selection.notes(*parseTuning("drop-d"));
    EXPECT_EQ(standard, (std::vector<int>{40, 41, 42}));
    EXPECT_EQ(dropD, (std::vector<int>{38, 39, 40}));
    const std::vector<Position> positions = selection.positions(*parseTuning("drop-d"));
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions.front(), (Position{5, 0, 38}));

    // A D major triad on drop D's open low string: the open D is its root; an open E is none of its notes.
    NoteSelection dMajor;
    dMajor.type = SelectionType::Chord;
    dMajor.chordIndex = findChord("major");
    dMajor.root = 2;
    // Must follow the type and chord index, as it takes the degrees from the chosen pattern.
    // Without it the default chromatic degrees would remain, and the open E would count as a note
    // of the chord.
    dMajor.resetDegrees();
    dMajor.strings = selection.strings;
    dMajor.fretFrom = dMajor.fretTo = 0;
    EXPECT_EQ(dMajor.notes(*parseTuning("drop-d")), (std::vector<int>{38}));
    EXPECT_TRUE(dMajor.notes(standardTuning()).empty());
}

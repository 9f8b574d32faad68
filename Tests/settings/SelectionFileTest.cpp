/*
 * Checks that a note selection can be stored as INI keys under a prefix and read back, and that
 * unusable stored values do no harm. writeSelection() and selectionText() produce the stored form,
 * and readSelection() rebuilds a selection from it, using defaults for what is absent or refused.
 * Reading also normalises the result, so a round trip is exact only for a selection whose fret
 * range, anchor and preset already agree. Most tests work on an IniFile in memory, and one goes
 * through a real file.
 */
#include "settings/SelectionFile.h"

#include "files/IniFile.h"
#include "support/Selections.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace files;
using namespace settings;
using namespace theory;

namespace {

using test::chordSelection;
using test::degreesAt;
using test::expectNormalised;
using test::scaleSelection;

TEST(SelectionFile, WritesElevenKeysUnderThePrefix)
{
    NoteSelection s = chordSelection("minor", 9);
    s.scaleIndex = 4;
    s.strings = {true, true, true, false, false, false};
    s.fretFrom = 3;
    s.fretTo = 9;
    s.fretAnchor = 5;
    s.labels = LabelMode::Off;
    IniFile file;
    writeSelection(file, "/Training/Selection", s);
    // The first part of the prefix becomes the section and the rest stays in front of each key.
    // Scales and chords are stored by name instead of index, so scaleIndex 4 comes out as "major".
    // Degrees hold one digit per semitone above the root: 100100010000 sets 0, 3 and 7, the minor
    // triad.
    EXPECT_EQ(file.text(), "[Training]\n"
                           "Selection/Chord=minor\n"
                           "Selection/Degrees=100100010000\n"
                           "Selection/FretAnchor=5\n"
                           "Selection/FretFrom=3\n"
                           "Selection/FretTo=9\n"
                           "Selection/Labels=off\n"
                           "Selection/Preset=all\n"
                           "Selection/Root=9\n"
                           "Selection/Scale=major\n"
                           "Selection/Strings=111000\n"
                           "Selection/Type=chord\n"
                           "\n");
}

TEST(SelectionFile, WrittenSelectionsReadBackUnchanged)
{
    std::vector<NoteSelection> selections = {NoteSelection(), scaleSelection("phrygian-dominant", 4),
                                             chordSelection("augmented", 11)};
    NoteSelection picked = scaleSelection("harmonic-minor", 2);
    picked.applyPreset("chord:0:minor");
    picked.strings = {false, true, false, true, false, true};
    // Here and in the custom selection below, the range is a single fret at one end of the neck, 0
    // or 24.
    picked.fretFrom = 0;
    picked.fretTo = 0;
    picked.labels = LabelMode::Notes;
    selections.push_back(picked);
    NoteSelection custom = scaleSelection("lydian", 7);
    custom.degrees[6] = false;
    // Without degree 6 the set is no longer the whole lydian scale, so reading would turn a preset
    // of "all" into "custom" and the comparison would fail.
    custom.preset = "custom";
    custom.fretFrom = 24;
    custom.fretTo = 24;
    // The anchor has to lie inside the fret range, since reading moves an outside anchor to the
    // nearest end.
    custom.fretAnchor = 24;
    selections.push_back(custom);
    NoteSelection intervals = scaleSelection("minor-pentatonic", 9);
    intervals.labels = LabelMode::Intervals;
    selections.push_back(intervals);

    for (const NoteSelection& s : selections) {
        IniFile file;
        writeSelection(file, "/Reference/Selection", s);
        EXPECT_EQ(readSelection(file, "/Reference/Selection"), s) << s.pattern().key;
        // Nothing is stored under this prefix, so the result must be a default selection and not
        // the one just written.
        EXPECT_EQ(readSelection(file, "/Training/Selection"), NoteSelection()) << "another prefix";
    }
}

TEST(SelectionFile, TheSelectionsTextReadsBackAsASection)
{
    const NoteSelection s = scaleSelection("lydian", 7);
    const std::string text = selectionText(s);
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("[Selection]\n", 0), 0u) << text;
    const test::TempDir folder("selection-text");
    std::ofstream(folder / "selection.ini") << text;
    IniFile file;
    ASSERT_TRUE(file.load(folder / "selection.ini"));
    EXPECT_EQ(readSelection(file, "/Selection"), s);
}

TEST(SelectionFile, ReadingIgnoresUnacceptableValues)
{
    // Each row stores one key alone, so the result equals the default only if that value was
    // refused. Names are case-sensitive, and a chord name is no scale name. 4294967299 is 2^32 + 3
    // and would pass as root 3 if cut to 32 bits. Degrees need exactly 12 digits and strings
    // exactly 6.
    const struct {
        const char* suffix;
        const char* value;
    } cases[] = {
        {"/Type", "Chord"},
        {"/Type", "chord "},
        {"/Scale", "Major"},
        {"/Scale", "augmented"},
        {"/Chord", "Minor"},
        {"/Chord", "natural-minor"},
        {"/Root", "12"},
        {"/Root", "-1"},
        {"/Root", ""},
        {"/Root", "-"},
        {"/Root", "+3"},
        {"/Root", " 3"},
        {"/Root", "3.0"},
        {"/Root", "0x3"},
        {"/Root", "3a"},
        {"/Root", "99999999999999999999999"},
        {"/Root", "4294967299"},
        {"/FretFrom", "25"},
        {"/FretTo", "2147483648"},
        {"/FretAnchor", "-2147483648"},
        {"/Degrees", "11111111111"},
        {"/Degrees", "1111111111111"},
        {"/Degrees", "11111111111x"},
        {"/Strings", "11111"},
        {"/Strings", "111112"},
        {"/Strings", "11111 "},
        {"/Labels", "Notes"},
        {"/Labels", "1"},
    };
    for (const auto& c : cases) {
        IniFile file;
        file.set(std::string("/Training/Selection") + c.suffix, c.value);
        EXPECT_EQ(readSelection(file, "/Training/Selection"), NoteSelection()) << c.suffix << "=" << c.value;
    }
}

TEST(SelectionFile, ReadingAcceptsEveryValidForm)
{
    IniFile file;
    // The degrees are those of the diminished triad, 0, 3 and 6, which is why the preset "all"
    // survives normalising.
    file.set("/T/S/Type", "chord");
    file.set("/T/S/Scale", "locrian");
    file.set("/T/S/Chord", "diminished");
    // Leading zeros are read as decimal, giving 7, and "-0" below is accepted as fret 0.
    file.set("/T/S/Root", "007");
    file.set("/T/S/FretFrom", "-0");
    file.set("/T/S/FretTo", "24");
    file.set("/T/S/FretAnchor", "11");
    file.set("/T/S/Degrees", "100100100000");
    file.set("/T/S/Strings", "000001");
    file.set("/T/S/Preset", "all");
    file.set("/T/S/Labels", "notes");
    const NoteSelection s = readSelection(file, "/T/S");
    EXPECT_EQ(s.type, SelectionType::Chord);
    EXPECT_EQ(s.scaleIndex, 9);
    EXPECT_EQ(s.chordIndex, 3);
    EXPECT_EQ(s.root, 7);
    EXPECT_EQ(s.fretFrom, 0);
    EXPECT_EQ(s.fretTo, 24);
    EXPECT_EQ(s.fretAnchor, 11);
    EXPECT_EQ(s.degrees, degreesAt({0, 3, 6}));
    EXPECT_EQ(s.strings, (std::array<bool, 6>{false, false, false, false, false, true}));
    EXPECT_EQ(s.preset, "all");
    EXPECT_EQ(s.labels, LabelMode::Notes);
}

TEST(SelectionFile, ReadingNormalisesWhatItRead)
{
    IniFile file;
    // The reversed range 9 to 3 is swapped to 3 to 9, and the anchor 20 is then pulled back to 9.
    file.set("/R/S/FretFrom", "9");
    file.set("/R/S/FretTo", "3");
    file.set("/R/S/FretAnchor", "20");
    file.set("/R/S/Scale", "major");
    // This is the major scale without degree 11, so it contradicts the preset "all" and comes back
    // as "custom".
    file.set("/R/S/Degrees", "101011010100");
    file.set("/R/S/Preset", "all");
    const NoteSelection s = readSelection(file, "/R/S");
    EXPECT_EQ(s.fretFrom, 3);
    EXPECT_EQ(s.fretTo, 9);
    EXPECT_EQ(s.fretAnchor, 9);
    EXPECT_EQ(s.preset, "custom");
}

TEST(SelectionFile, ReadingAnyStoredValuesGivesANormalisedSelection)
{
    // Some entries are valid for one key and wrong for the others. The null bytes need the
    // counting constructor, because a plain literal would end at the first of them.
    const std::string hostile[] = {
        "",
        "-",
        "0",
        "24",
        "25",
        "-2147483649",
        "2147483647",
        "1e3",
        "\xE2\x99\xAF",
        std::string(3, '\0'),
        "chord",
        "scale",
        "chromatic",
        "all",
        "custom",
        "pent:0:minor-pentatonic",
        "chord:0:major",
        "111111111111",
        "000000",
        std::string(100000, '9'),
    };
    const char* suffixes[] = {"/Type",    "/Scale",    "/Chord",  "/Root",       "/Degrees", "/Preset",
                              "/Strings", "/FretFrom", "/FretTo", "/FretAnchor", "/Labels"};
    for (std::size_t round = 0; round < std::size(hostile); ++round) {
        IniFile file;
        for (std::size_t k = 0; k < std::size(suffixes); ++k) {
            // The step of 7 shares no factor with the 20 values, so the 11 keys get different
            // values within a round, and over all rounds each key meets each value once. In round
            // 0 the type takes entry 0, the scale 7, the chord 14 and the root 1. Changing the
            // list's length to a multiple of 7 would give all keys the same value.
            file.set(std::string("/X/S") + suffixes[k], hostile[(round + k * 7) % std::size(hostile)]);
        }
        SCOPED_TRACE(round);
        // Only the rules of a normalised selection are checked, since the mixed values have no
        // single expected result.
        expectNormalised(readSelection(file, "/X/S"));
    }
}

} // namespace

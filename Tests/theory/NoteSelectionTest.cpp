#include "theory/NoteSelection.h"

#include "settings/IniFile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Degrees = std::array<bool, 12>;

Degrees degreesAt(std::initializer_list<int> intervals)
{
    Degrees d{};
    for (int i : intervals) {
        d[static_cast<std::size_t>(i)] = true;
    }
    return d;
}

NoteSelection scaleSelection(const char* key, int root)
{
    NoteSelection s;
    s.scaleIndex = findScale(key);
    s.root = root;
    s.resetDegrees();
    return s;
}

NoteSelection chordSelection(const char* key, int root)
{
    NoteSelection s;
    s.type = NoteSelection::chordType;
    s.chordIndex = findChord(key);
    s.root = root;
    s.resetDegrees();
    return s;
}

// Every field in range and the preset consistent with the degrees.
void expectNormalised(const NoteSelection& s)
{
    EXPECT_TRUE(s.type == 0 || s.type == 1);
    EXPECT_TRUE(s.scaleIndex >= 0 && s.scaleIndex <= 12);
    EXPECT_TRUE(s.chordIndex >= 0 && s.chordIndex <= 3);
    EXPECT_TRUE(s.root >= 0 && s.root <= 11);
    EXPECT_TRUE(0 <= s.fretFrom && s.fretFrom <= s.fretTo && s.fretTo <= 24);
    EXPECT_TRUE(s.fretFrom <= s.fretAnchor && s.fretAnchor <= s.fretTo);
    EXPECT_TRUE(s.labels >= 0 && s.labels <= 2);
    NoteSelection again = s;
    again.normalise();
    EXPECT_EQ(again, s);
}

} // namespace

TEST(NoteSelection, DefaultSelectionYieldsEveryNoteOnAllStringsUpToFret12)
{
    const NoteSelection s;
    EXPECT_TRUE(s.isChromatic());
    EXPECT_EQ(s.root, 9);
    EXPECT_EQ(s.preset, "custom");
    const auto positions = s.positions();
    ASSERT_EQ(positions.size(), 78u);
    EXPECT_EQ(positions.front(), (Position{0, 0, 64}));
    EXPECT_EQ(positions[13], (Position{1, 0, 59}));
    EXPECT_EQ(positions.back(), (Position{5, 12, 52}));
    const auto notes = s.notes();
    ASSERT_EQ(notes.size(), 37u);
    EXPECT_EQ(notes.front(), 40);
    EXPECT_EQ(notes.back(), 76);
}

TEST(NoteSelection, PositionsKeepOnlyWantedDegreesOnEnabledStringsWithinTheFrets)
{
    NoteSelection s = scaleSelection("minor-pentatonic", 9);
    s.strings = {false, false, false, false, false, true};
    s.fretTo = 5;
    EXPECT_EQ(s.positions(), (std::vector<Position>{{5, 0, 40}, {5, 3, 43}, {5, 5, 45}}));

    s.strings = {true, false, false, false, false, true};
    s.fretFrom = 5;
    s.fretTo = 5;
    EXPECT_EQ(s.positions(), (std::vector<Position>{{0, 5, 69}, {5, 5, 45}}));
    EXPECT_EQ(s.notes(), (std::vector<int>{45, 69}));

    s.strings = {};
    EXPECT_TRUE(s.notes().empty());
}

TEST(NoteSelection, NotesAreDistinctAndAscendingAcrossStrings)
{
    NoteSelection s = chordSelection("major", 4);
    s.fretTo = 24;
    const auto notes = s.notes();
    EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end()));
    EXPECT_EQ(std::adjacent_find(notes.begin(), notes.end()), notes.end());
    EXPECT_EQ(notes.front(), 40);
    EXPECT_EQ(notes.back(), 88);
    for (int note : notes) {
        const int interval = ((note - 4) % 12 + 12) % 12;
        EXPECT_TRUE(interval == 0 || interval == 4 || interval == 7) << note;
    }
}

TEST(NoteSelection, PositionsNeverLeaveTheFretboardEvenBeforeNormalising)
{
    NoteSelection s;
    s.fretFrom = -2147483647 - 1;
    s.fretTo = 2147483647;
    s.root = -13;
    const auto positions = s.positions();
    EXPECT_EQ(positions.size(), 150u);
    EXPECT_EQ(positions.back(), (Position{5, 24, 64}));
}

TEST(NoteSelection, ResetDegreesTakesThePatternsDegreeSet)
{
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

    EXPECT_TRUE(s.applyPreset("chord:2:diminished"));
    EXPECT_EQ(s.degrees, degreesAt({2, 5, 8}));

    const NoteSelection before = s;
    for (const char* key : {"chord:2:major", "pent:5:nonsense", "", "custom", "All"}) {
        EXPECT_FALSE(s.applyPreset(key)) << key;
        EXPECT_EQ(s, before) << key;
    }

    EXPECT_TRUE(s.applyPreset("all"));
    EXPECT_EQ(s.degrees, degreesAt({0, 2, 3, 5, 7, 8, 10}));
    EXPECT_EQ(s.preset, "all");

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
    chord.degrees[3] = false;
    chord.normalise();
    EXPECT_EQ(chord.preset, "custom");
}

TEST(NoteSelection, NormaliseResetsTypeAndLabelsThatMeanNothing)
{
    NoteSelection s;
    s.type = 7;
    s.labels = -1;
    s.normalise();
    EXPECT_EQ(s.type, NoteSelection::scaleType);
    EXPECT_EQ(s.labels, NoteSelection::labelDegrees);
}

TEST(NoteSelection, Descriptions)
{
    EXPECT_EQ(NoteSelection().patternDescription(), "Chromatic");
    EXPECT_EQ(scaleSelection("chromatic", 3).patternDescription(), "Chromatic");
    EXPECT_EQ(scaleSelection("natural-minor", 9).patternDescription(), "A Natural minor (Aeolian)");
    EXPECT_EQ(chordSelection("minor", 0).patternDescription(), "C Minor");
    EXPECT_EQ(chordSelection("major", 1).patternDescription(), "C\xE2\x99\xAF Major");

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
        EXPECT_EQ(s.stringsDescription(), c.text);
    }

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

TEST(NoteSelection, WritesElevenKeysUnderThePrefix)
{
    NoteSelection s = chordSelection("minor", 9);
    s.scaleIndex = 4;
    s.strings = {true, true, true, false, false, false};
    s.fretFrom = 3;
    s.fretTo = 9;
    s.fretAnchor = 5;
    s.labels = NoteSelection::labelsOff;
    IniFile file;
    writeSelection(file, "/Training/Selection", s);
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

TEST(NoteSelection, WrittenSelectionsReadBackUnchanged)
{
    std::vector<NoteSelection> selections = {NoteSelection(), scaleSelection("phrygian-dominant", 4),
                                             chordSelection("augmented", 11)};
    NoteSelection picked = scaleSelection("harmonic-minor", 2);
    picked.applyPreset("chord:0:minor");
    picked.strings = {false, true, false, true, false, true};
    picked.fretFrom = 0;
    picked.fretTo = 0;
    picked.labels = NoteSelection::labelNotes;
    selections.push_back(picked);
    NoteSelection custom = scaleSelection("lydian", 7);
    custom.degrees[6] = false;
    custom.preset = "custom";
    custom.fretFrom = 24;
    custom.fretTo = 24;
    custom.fretAnchor = 24;
    selections.push_back(custom);

    for (const NoteSelection& s : selections) {
        IniFile file;
        writeSelection(file, "/Reference/Selection", s);
        EXPECT_EQ(readSelection(file, "/Reference/Selection"), s) << s.pattern().key;
        EXPECT_EQ(readSelection(file, "/Training/Selection"), NoteSelection()) << "another prefix";
    }
}

TEST(NoteSelection, ReadingIgnoresUnacceptableValues)
{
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

TEST(NoteSelection, ReadingAcceptsEveryValidForm)
{
    IniFile file;
    file.set("/T/S/Type", "chord");
    file.set("/T/S/Scale", "locrian");
    file.set("/T/S/Chord", "diminished");
    file.set("/T/S/Root", "007");
    file.set("/T/S/FretFrom", "-0");
    file.set("/T/S/FretTo", "24");
    file.set("/T/S/FretAnchor", "11");
    file.set("/T/S/Degrees", "100100100000");
    file.set("/T/S/Strings", "000001");
    file.set("/T/S/Preset", "all");
    file.set("/T/S/Labels", "notes");
    const NoteSelection s = readSelection(file, "/T/S");
    EXPECT_EQ(s.type, NoteSelection::chordType);
    EXPECT_EQ(s.scaleIndex, 9);
    EXPECT_EQ(s.chordIndex, 3);
    EXPECT_EQ(s.root, 7);
    EXPECT_EQ(s.fretFrom, 0);
    EXPECT_EQ(s.fretTo, 24);
    EXPECT_EQ(s.fretAnchor, 11);
    EXPECT_EQ(s.degrees, degreesAt({0, 3, 6}));
    EXPECT_EQ(s.strings, (std::array<bool, 6>{false, false, false, false, false, true}));
    EXPECT_EQ(s.preset, "all");
    EXPECT_EQ(s.labels, NoteSelection::labelNotes);
}

TEST(NoteSelection, ReadingNormalisesWhatItRead)
{
    IniFile file;
    file.set("/R/S/FretFrom", "9");
    file.set("/R/S/FretTo", "3");
    file.set("/R/S/FretAnchor", "20");
    file.set("/R/S/Scale", "major");
    file.set("/R/S/Degrees", "101011010100");
    file.set("/R/S/Preset", "all");
    const NoteSelection s = readSelection(file, "/R/S");
    EXPECT_EQ(s.fretFrom, 3);
    EXPECT_EQ(s.fretTo, 9);
    EXPECT_EQ(s.fretAnchor, 9);
    EXPECT_EQ(s.preset, "custom");
}

TEST(NoteSelection, ReadingAnyStoredValuesGivesANormalisedSelection)
{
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
            file.set(std::string("/X/S") + suffixes[k], hostile[(round + k * 7) % std::size(hostile)]);
        }
        SCOPED_TRACE(round);
        expectNormalised(readSelection(file, "/X/S"));
    }
}

/*
 * Checks the conversion between note numbers and names: plain names with "#", which can be read
 * back, and display names with the musical sharp or flat sign. Names with an octave accept 0 to
 * 127, while pitch class names reduce any integer to an octave.
 */
#include "theory/Notes.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace theory;

TEST(Notes, MidiNoteNameGivesPlainSharpNameAndOctave)
{
    // The octave is note / 12 - 1 and the name comes from the remainder: 127 is 10 * 12 + 7, hence
    // G9.
    const struct {
        int note;
        const char* name;
    } cases[] = {
        {60, "C4"}, {40, "E2"}, {61, "C#4"}, {69, "A4"},  {11, "B-1"},
        {0, "C-1"}, {12, "C0"}, {70, "A#4"}, {127, "G9"}, {88, "E6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(midiNoteName(c.note), c.name) << c.note;
    }
}

TEST(Notes, MidiNoteNameRejectsNotesOutsideTheMidiRange)
{
    for (int note : {-1, 128, -2147483647 - 1, 2147483647}) {
        // Caught by hand because the message is checked as well as the type.
        try {
            midiNoteName(note);
            FAIL() << "no error for " << note;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "'midiNote' out of valid MIDI range (0\xE2\x80\x93"
                                   "127)");
        }
    }
}

TEST(Notes, PitchClassNameUsesTheMusicalSharpAndReducesAnyInteger)
{
    const struct {
        int pitchClass;
        const char* name;
    } cases[] = {
        {0, "C"},
        {1, "C\xE2\x99\xAF"},
        {13, "C\xE2\x99\xAF"},
        {-1, "B"},
        {10, "A\xE2\x99\xAF"},
        {-12, "C"},
        {-2147483647 - 1, "E"},
        {11, "B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pitchClassName(c.pitchClass), c.name) << c.pitchClass;
    }
}

TEST(Notes, SharpNamesNeverUseAFlat)
{
    for (int note = 0; note <= 127; ++note) {
        // Searching for a small "b" cannot hit the note B, which is a capital.
        EXPECT_EQ(midiNoteName(note).find("b"), std::string::npos) << note;
        EXPECT_EQ(pitchClassName(note).find("\xE2\x99\xAD"), std::string::npos) << note;
    }
}

TEST(Notes, FlatNamesSpellEveryBlackKeyWithTheFlatSign)
{
    const char* flats[] = {"C",       "D\u266D", "D",       "E\u266D", "E",       "F",
                           "G\u266D", "G",       "A\u266D", "A",       "B\u266D", "B"};
    for (int pc = 0; pc < 12; ++pc) {
        EXPECT_EQ(pitchClassName(pc, Spelling::Flats), flats[pc]) << pc;
        // The same pitch class an octave lower is negative and must still give the same name.
        EXPECT_EQ(pitchClassName(pc - 12, Spelling::Flats), flats[pc]) << pc;
    }
    EXPECT_EQ(noteName(61, Spelling::Flats), "D\u266D4");
    EXPECT_EQ(noteName(61, Spelling::Sharps), "C\u266F4");
    EXPECT_EQ(noteName(0, Spelling::Flats), "C-1");
    EXPECT_THROW(noteName(128, Spelling::Flats), std::invalid_argument);
}

TEST(Notes, PlainNamesReadBackAsTheirNotes)
{
    for (int note = 0; note <= 127; ++note) {
        EXPECT_EQ(parseMidiNoteName(midiNoteName(note)), note) << note;
    }
    // Flats, small letters, missing octaves and trailing spaces are refused, and so are
    // well-formed names outside the range: C10 would be 132, G#9 128 and C-2 -12.
    for (const char* bad : {"", "H2", "C", "C#", "Db4", "C10", "G#9", "C-2", "E2 ", "c4", "C##4"}) {
        EXPECT_EQ(parseMidiNoteName(bad), std::nullopt) << bad;
    }
}

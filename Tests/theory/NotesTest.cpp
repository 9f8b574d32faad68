/*
 * Checks the two ways of naming notes: a MIDI name with a plain # and an octave, limited to 0 to
 * 127, and a pitch class name with the musical sharp that accepts any integer.
 */
#include "theory/Notes.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace theory;

TEST(Notes, MidiNoteNameGivesPlainSharpNameAndOctave)
{
    // The octave is note / 12 - 1, so 60 gives 4 and 11 gives -1.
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
        // Caught by hand instead of with EXPECT_THROW because the message text is part of the
        // check.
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
    // The smallest int leaves remainder -8 when divided by 12, which wraps to 4, E.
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

TEST(Notes, NoNameEverUsesAFlat)
{
    // The natural B is upper case, so a lower-case b could only be a flat.
    for (int note = 0; note <= 127; ++note) {
        EXPECT_EQ(midiNoteName(note).find("b"), std::string::npos) << note;
        EXPECT_EQ(pitchClassName(note).find("\xE2\x99\xAD"), std::string::npos) << note;
    }
}

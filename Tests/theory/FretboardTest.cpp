/*
 * Checks the fretboard of standard tuning: which note a string and fret sound, how strings are
 * labelled, and how far a position lies above a root.
 */
#include "theory/Fretboard.h"

#include "theory/Tuning.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace theory;

TEST(Fretboard, PositionNotesFollowStandardTuning)
{
    // String index 0 is the highest string, and the note is the open note plus the fret: index 2,
    // fret 4 gives 55 + 4 = 59.
    const struct {
        int stringIndex;
        int fret;
        int note;
    } cases[] = {
        {5, 0, 40}, {4, 0, 45},  {3, 0, 50}, {2, 0, 55}, {1, 0, 59},
        {0, 0, 64}, {0, 24, 88}, {2, 4, 59}, {4, 3, 48}, {5, 5, 45},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(positionNote(c.stringIndex, c.fret), c.note) << c.stringIndex << "/" << c.fret;
    }
}

TEST(Fretboard, OpenNoteRejectsAStringThatDoesNotExist)
{
    EXPECT_THROW(openNote(-1), std::out_of_range);
    EXPECT_THROW(openNote(6), std::out_of_range);
}

TEST(Fretboard, StringLabelsShowNumberAndOpenNoteWithMiddleDot)
{
    // Labels count strings from 1, the indices from 0.
    const char* expected[] = {"1 \xC2\xB7 E", "2 \xC2\xB7 B", "3 \xC2\xB7 G",
                              "4 \xC2\xB7 D", "5 \xC2\xB7 A", "6 \xC2\xB7 E"};
    for (int s = 0; s < stringCount; ++s) {
        EXPECT_EQ(standardTuning().stringLabel(s, Spelling::Sharps), expected[s]);
    }
}

TEST(Fretboard, IntervalsAboveTheRootAreReducedIntoAnOctave)
{
    const Tuning standard = standardTuning();
    // The interval is note minus root, modulo 12: 40 - 9 = 31 gives 7, and a root of -1 gives 41 +
    // 1 = 42, hence 6.
    EXPECT_EQ(standard.intervalAt(4, 3, 0), 0);
    EXPECT_EQ(standard.intervalAt(5, 0, 9), 7);
    EXPECT_EQ(standard.intervalAt(0, 24, 4), 0);
    EXPECT_EQ(standard.intervalAt(5, 1, -1), 6);
}

/*
 * Helpers for tests of note selections: two builders that go through the catalogue lookup and
 * resetDegrees(), a way to write expected degrees, and a check of ranges and consistency.
 */
#pragma once

#include "theory/Catalogue.h"
#include "theory/NoteSelection.h"

#include <array>
#include <gtest/gtest.h>
#include <initializer_list>

// Selections built the way the note picker builds them, and the check that one is normalised.
namespace test {

using Degrees = std::array<bool, 12>;

// Intervals index the array directly, so they must lie in 0 to 11; {0, 4, 7} sets those three
// entries.
inline Degrees degreesAt(std::initializer_list<int> intervals)
{
    Degrees d{};
    for (int i : intervals) {
        d[static_cast<std::size_t>(i)] = true;
    }
    return d;
}

// The key must match the catalogue exactly, as findScale gives -1 otherwise.
inline theory::NoteSelection scaleSelection(const char* key, int root)
{
    theory::NoteSelection s;
    s.scaleIndex = theory::findScale(key);
    s.root = root;
    s.resetDegrees();
    return s;
}

inline theory::NoteSelection chordSelection(const char* key, int root)
{
    theory::NoteSelection s;
    s.type = theory::SelectionType::Chord;
    s.chordIndex = theory::findChord(key);
    s.root = root;
    // Runs last, once type, chord and root are set.
    s.resetDegrees();
    return s;
}

// Every field in range and the preset consistent with the degrees.
inline void expectNormalised(const theory::NoteSelection& s)
{
    EXPECT_TRUE(s.type == theory::SelectionType::Scale || s.type == theory::SelectionType::Chord);
    EXPECT_TRUE(s.scaleIndex >= 0 && s.scaleIndex <= 12);
    EXPECT_TRUE(s.chordIndex >= 0 && s.chordIndex <= 3);
    EXPECT_TRUE(s.root >= 0 && s.root <= 11);
    EXPECT_TRUE(0 <= s.fretFrom && s.fretFrom <= s.fretTo && s.fretTo <= 24);
    EXPECT_TRUE(s.fretFrom <= s.fretAnchor && s.fretAnchor <= s.fretTo);
    EXPECT_TRUE(s.labels == theory::LabelMode::Degrees || s.labels == theory::LabelMode::Notes ||
                s.labels == theory::LabelMode::Off);
    // Normalising a copy must change nothing, which also catches inconsistencies between fields
    // that the range checks miss.
    theory::NoteSelection again = s;
    again.normalise();
    EXPECT_EQ(again, s);
}

} // namespace test

#pragma once

#include <array>
#include <string>

namespace theory {

// One instrument: a six-string guitar in standard tuning. String index 0 is the high E
// (shown as string 1), index 5 the low E; frets run from 0 (open) to 24.

inline constexpr int stringCount = 6;
inline constexpr int lowestFret = 0;
inline constexpr int highestFret = 24;

inline constexpr std::array<int, stringCount> openNotes = {64, 59, 55, 50, 45, 40};

struct Position {
    int stringIndex = 0;
    int fret = 0;
    int note = 0;

    bool operator==(const Position&) const = default;
};

// Open-string MIDI note; throws std::out_of_range for an index outside 0..5.
int openNote(int stringIndex);

int positionNote(int stringIndex, int fret);

// Semitones of the position's note above the root pitch class, in 0..11.
int intervalAboveRoot(const Position& position, int root);

// "1 · E" ... "6 · E": the string number and the display name of its open note.
std::string stringLabel(int stringIndex);

} // namespace theory

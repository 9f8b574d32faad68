#pragma once

#include <array>
#include <string>

namespace theory {

// One instrument: a six-string guitar. String index 0 is the highest string (shown as string 1),
// index 5 the lowest; frets run from 0 (open) to 24. The open notes here are standard tuning's,
// by which the practice history places its notes; a Tuning (Tuning.h) gives those of any other.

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

} // namespace theory

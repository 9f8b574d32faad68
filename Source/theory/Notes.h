#pragma once

#include <array>
#include <string>
#include <string_view>

namespace theory {

// A note is a MIDI note number (0 to 127, 60 = C4); a pitch class is a note mod 12 (0 = C).
// Only sharp names exist: the plain table is what detection and judging compare byte for
// byte, the display table (with U+266F) is what the user reads.

inline constexpr int lowestMidiNote = 0;
inline constexpr int highestMidiNote = 127;

inline constexpr std::array<std::string_view, 12> plainSharpNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                                     "F#", "G",  "G#", "A",  "A#", "B"};

inline constexpr std::array<std::string_view, 12> displaySharpNames = {
    "C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F", "G", "G\u266F", "A", "A\u266F", "B"};

// Reduces any integer into 0..11, so that sums that went negative still name a pitch class.
constexpr int pitchClass(int value)
{
    const int r = value % 12;
    return r < 0 ? r + 12 : r;
}

// Plain sharp name with octave, e.g. "C#4"; throws std::invalid_argument outside 0..127.
std::string midiNoteName(int midiNote);

// Display sharp name of any integer reduced into 0..11, e.g. "C♯".
std::string pitchClassName(int pitchClassValue);

} // namespace theory

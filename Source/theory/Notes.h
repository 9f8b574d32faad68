#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace theory {

// A note is a MIDI note number (0 to 127, 60 = C4); a pitch class is a note mod 12 (0 = C).
// The plain sharp table is what detection, judging and the CSV export use; the display tables
// (with U+266F or U+266D) are what the user reads, spelled with sharps or with flats.

inline constexpr int lowestMidiNote = 0;
inline constexpr int highestMidiNote = 127;

inline constexpr std::array<std::string_view, 12> plainSharpNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                                     "F#", "G",  "G#", "A",  "A#", "B"};

inline constexpr std::array<std::string_view, 12> displaySharpNames = {
    "C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F", "G", "G\u266F", "A", "A\u266F", "B"};

inline constexpr std::array<std::string_view, 12> displayFlatNames = {
    "C", "D\u266D", "D", "E\u266D", "E", "F", "G\u266D", "G", "A\u266D", "A", "B\u266D", "B"};

// Which sign a black key's name is written with.
enum class Spelling { Sharps, Flats };

// Reduces any integer into 0..11, so that sums that went negative still name a pitch class.
constexpr int pitchClass(int value)
{
    const int r = value % 12;
    return r < 0 ? r + 12 : r;
}

// Plain sharp name with octave, e.g. "C#4"; throws std::invalid_argument outside 0..127.
std::string midiNoteName(int midiNote);

// Display name of any integer reduced into 0..11, e.g. "C♯" or, with flats, "D♭".
std::string pitchClassName(int pitchClassValue, Spelling spelling = Spelling::Sharps);

// The note a plain sharp name with octave names ("C#4" is 61); nothing for any other text.
std::optional<int> parseMidiNoteName(std::string_view name);

// Display name with octave, e.g. "D♭4"; throws std::invalid_argument outside 0..127.
std::string noteName(int midiNote, Spelling spelling);

} // namespace theory

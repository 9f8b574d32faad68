#pragma once

#include "theory/Fretboard.h"
#include "theory/Notes.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace theory {

// The open notes the six strings are tuned to, by string index (0 = string 1, the highest).
// A selection is stored as strings and frets, so the same selection sounds other notes in
// another tuning; every drawn neck and every drill asks the tuning for a position's note.
struct Tuning {
    // The catalogue key ("drop-d"), or empty for a list of the user's own.
    std::string key;
    std::array<int, stringCount> openNotes = theory::openNotes;

    bool operator==(const Tuning&) const = default;

    int openNote(int stringIndex) const;
    int positionNote(int stringIndex, int fret) const;
    // Semitones of the position's note above the root pitch class, in 0..11.
    int intervalAt(int stringIndex, int fret, int root) const;
    // "1 · E" ... "6 · D": the string number and the name of its open note.
    std::string stringLabel(int stringIndex, Spelling spelling) const;
    // "Standard tuning", "Drop D", ..., "Custom tuning".
    std::string name() const;
};

// A tuning the settings offer by key.
struct NamedTuning {
    std::string_view key;
    std::string_view name;
    std::array<int, stringCount> openNotes;
};

// Standard first; the rest in the order the settings list them.
const std::vector<NamedTuning>& tuningCatalogue();

Tuning standardTuning();

// Open strings of a tuning of the user's own stay within these, the detectors' lowest note (D2,
// drop D's sixth string) to the A4 a high string can take: tuned lower, a string no detector can
// name; higher, it would break.
inline constexpr int lowestOpenNote = 38;
inline constexpr int highestOpenNote = 69;

// A catalogue key, or six MIDI notes from string 6 up to string 1 ("38 45 50 55 59 64", spaces or
// commas between), each within lowestOpenNote..highestOpenNote. Nothing for any other text.
std::optional<Tuning> parseTuning(std::string_view text);
// The key, or for a tuning of the user's own its six notes as parseTuning reads them.
std::string tuningText(const Tuning& tuning);

} // namespace theory

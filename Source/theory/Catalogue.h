#pragma once

#include "theory/Notes.h"

#include <string>
#include <string_view>
#include <vector>

namespace theory {

// A scale or a triad: semitones above a root, ascending from 0. Keys are stored in the
// settings and never change; display names and symbols are for the user.
struct PatternDef {
    std::string key;
    std::string displayName;
    std::string symbol;
    std::vector<int> intervals;
};

// A triad or pentatonic that fits inside a scale, offered as a preset of its degrees.
struct SubPattern {
    enum Kind : int { Triad = 0, Pentatonic = 1 };

    std::string key;
    std::string label;
    Kind kind = Triad;
    // Semitones above the selection's root in the sub-pattern's own order (not sorted).
    std::vector<int> intervals;
};

// The thirteen scales and four triads in their fixed order (the index is stored in a selection).
const std::vector<PatternDef>& scaleCatalogue();
const std::vector<PatternDef>& chordCatalogue();
// The entry at index; an index outside the catalogue reads as its first entry.
const PatternDef& scaleAt(int index);
const PatternDef& chordAt(int index);

// Index of the entry with this key, or -1.
int findScale(std::string_view key);
int findChord(std::string_view key);

// True when every tone of `other`, placed `degreeInterval` semitones above the root, is a tone of `pattern`.
bool fitsInside(const PatternDef& pattern, int degreeInterval, const PatternDef& other);

// Chord-tone label ("♭3") or scale degree ("IV", "IV♯") of an interval, reduced into 0..11.
std::string degreeLabel(int interval, bool isChord, const PatternDef& pattern);

// The interval above the root, reduced into 0..11, as a guitarist reads it: "1", "♭2", "2", "♭3",
// "3", "4", "♭5", "5", "♭6", "6", "♭7", "7".
std::string intervalLabel(int interval);

// Triads, then minor pentatonics, then major pentatonics that fit inside the scale on this root;
// the labels name their notes with the spelling (the keys never do).
std::vector<SubPattern> subPatterns(const PatternDef& scale, int root, Spelling spelling = Spelling::Sharps);

// "III · C": degree of `degreeInterval` in the scale and the name of the note it falls on.
std::string subPatternLabelHead(const PatternDef& scale, int root, int degreeInterval,
                                Spelling spelling = Spelling::Sharps);

} // namespace theory

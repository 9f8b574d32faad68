#pragma once

#include "theory/Catalogue.h"
#include "theory/Fretboard.h"
#include "theory/Notes.h"
#include "theory/Tuning.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace theory {

// Whether a selection is built on a scale or on a triad.
enum class SelectionType : std::int32_t { Scale = 0, Chord = 1 };

// How drawn fretboards label the dots of a selection: scale degrees (chord tones for a triad),
// note names, nothing, or intervals above the root (1 ♭3 4 5 ♭7).
enum class LabelMode : std::int32_t { Degrees = 0, Notes = 1, Off = 2, Intervals = 3 };

// Which notes an exercise draws from: a scale or triad on a root, the degrees of it that are
// on, the strings and frets that may be used, and how drawn fretboards label their dots.
struct NoteSelection {
    static constexpr std::string_view presetAll = "all";
    static constexpr std::string_view presetCustom = "custom";

    SelectionType type = SelectionType::Scale;
    int scaleIndex = 0;
    int chordIndex = 0;
    int root = 9;
    // degrees[i]: the note i semitones above the root is wanted.
    std::array<bool, 12> degrees = {true, true, true, true, true, true, true, true, true, true, true, true};
    // "all", "custom" or the key of a sub-pattern of the scale.
    std::string preset = std::string(presetCustom);
    // strings[s]: string index s (0 = high E) may be used.
    std::array<bool, stringCount> strings = {true, true, true, true, true, true};
    int fretFrom = 0;
    int fretTo = 12;
    // Where the last single click landed in the note picker.
    int fretAnchor = 0;
    LabelMode labels = LabelMode::Degrees;

    bool operator==(const NoteSelection&) const = default;

    // The scale at scaleIndex, or the chord at chordIndex for a chord selection; an index
    // outside its catalogue reads as the first entry, as normalise would make it.
    const PatternDef& pattern() const;
    bool isChord() const { return type == SelectionType::Chord; }
    bool isChromatic() const;

    void resetDegrees();
    // "all" or a sub-pattern key of the scale; false and no change for anything else.
    bool applyPreset(std::string_view key);
    // Brings every field into range and makes the preset agree with the degrees.
    void normalise();

    // Usable positions by string index, then fret, with the notes they sound in this tuning.
    std::vector<Position> positions(const Tuning& tuning) const;
    // Distinct MIDI notes of the positions, ascending; empty when nothing can be played.
    std::vector<int> notes(const Tuning& tuning) const;

    std::string patternDescription(Spelling spelling = Spelling::Sharps) const;
    std::string stringsDescription(const Tuning& tuning, Spelling spelling) const;
    std::string fretsDescription() const;
};

} // namespace theory

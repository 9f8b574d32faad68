#include "theory/Accidentals.h"

#include "theory/NoteSelection.h"

#include <array>
#include <string_view>

namespace theory {

namespace {

// Semitones from a pattern's root up to the major key whose signature it is written in.
struct KeyOfPattern {
    std::string_view key;
    int toMajor;
};

constexpr std::array<KeyOfPattern, 12> scaleKeys = {{
    {"natural-minor", 3},
    {"melodic-minor", 3},
    {"harmonic-minor", 3},
    {"major", 0},
    {"dorian", 10},
    {"phrygian", 8},
    {"lydian", 7},
    {"mixolydian", 5},
    {"locrian", 1},
    // The fifth mode of harmonic minor: E phrygian dominant is written as A minor.
    {"phrygian-dominant", 8},
    {"minor-pentatonic", 3},
    {"major-pentatonic", 0},
}};

// A diminished triad is the seventh degree of a major key: B° is written in C.
constexpr std::array<KeyOfPattern, 4> chordKeys = {{
    {"major", 0},
    {"minor", 3},
    {"augmented", 0},
    {"diminished", 1},
}};

// Major keys by pitch class whose signature has flats: D♭, E♭, F, A♭, B♭.
constexpr std::array<bool, 12> flatMajorKeys = {false, true,  false, true,  false, true,
                                                false, false, true,  false, true,  false};

template <std::size_t N> int toMajor(const std::array<KeyOfPattern, N>& keys, std::string_view key)
{
    for (const KeyOfPattern& entry : keys) {
        if (entry.key == key) {
            return entry.toMajor;
        }
    }
    return 0;
}

} // namespace

Spelling spellingOf(Accidentals accidentals, const NoteSelection& selection)
{
    switch (accidentals) {
    case Accidentals::Flats:
        return Spelling::Flats;
    case Accidentals::Key:
        break;
    case Accidentals::Sharps:
    default:
        return Spelling::Sharps;
    }
    if (selection.isChromatic()) {
        return Spelling::Sharps;
    }
    const std::string_view key = selection.pattern().key;
    const int offset = selection.isChord() ? toMajor(chordKeys, key) : toMajor(scaleKeys, key);
    return flatMajorKeys[static_cast<std::size_t>(pitchClass(selection.root + offset))] ? Spelling::Flats
                                                                                        : Spelling::Sharps;
}

} // namespace theory

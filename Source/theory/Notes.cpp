/*
 * Converts between MIDI note numbers and their names. Plain names with an octave can be read back
 * by parseMidiNoteName, while the display names with ♯ or ♭ are for output only, as the parser
 * matches the plain table.
 */
#include "theory/Notes.h"

#include <stdexcept>

namespace theory {

std::string midiNoteName(int midiNote)
{
    if (midiNote < lowestMidiNote || midiNote > highestMidiNote) {
        throw std::invalid_argument("'midiNote' out of valid MIDI range (0\u2013127)");
    }
    // Octaves start at C and note 0 lies in octave -1: 60 / 12 - 1 is 4, so 60 is C4.
    const int octave = midiNote / 12 - 1;
    return std::string(plainSharpNames[static_cast<std::size_t>(midiNote % 12)]) + std::to_string(octave);
}

std::string pitchClassName(int pitchClassValue, Spelling spelling)
{
    const auto& names = spelling == Spelling::Flats ? displayFlatNames : displaySharpNames;
    return std::string(names[static_cast<std::size_t>(pitchClass(pitchClassValue))]);
}

std::optional<int> parseMidiNoteName(std::string_view name)
{
    for (int pc = 11; pc >= 0; --pc) {
        const std::string_view letter = plainSharpNames[static_cast<std::size_t>(pc)];
        if (!name.starts_with(letter)) {
            continue;
        }
        // The longest name that fits comes first ("C#" before "C"), so the rest is the octave.
        std::string_view octave = name.substr(letter.size());
        const bool negative = octave.starts_with('-');
        octave.remove_prefix(negative ? 1 : 0);
        if (octave.size() != 1 || octave[0] < '0' || octave[0] > '9') {
            return std::nullopt;
        }
        // The inverse of midiNoteName: "C#4" gives (4 + 1) * 12 + 1 = 61 and "C-1" gives 0. One
        // octave digit can still leave the range: "G9" is 127, but "G#9" is 128 and is refused.
        const int note = ((negative ? -1 : 1) * (octave[0] - '0') + 1) * 12 + pc;
        if (note < lowestMidiNote || note > highestMidiNote) {
            return std::nullopt;
        }
        return note;
    }
    return std::nullopt;
}

std::string noteName(int midiNote, Spelling spelling)
{
    if (midiNote < lowestMidiNote || midiNote > highestMidiNote) {
        throw std::invalid_argument("'midiNote' out of valid MIDI range (0\u2013127)");
    }
    return pitchClassName(midiNote, spelling) + std::to_string(midiNote / 12 - 1);
}

} // namespace theory

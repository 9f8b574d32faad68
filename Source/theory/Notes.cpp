/*
 * Turns note numbers into sharp names, with a plain and a display spelling.
 */
#include "theory/Notes.h"

#include <stdexcept>

namespace theory {

std::string midiNoteName(int midiNote)
{
    if (midiNote < lowestMidiNote || midiNote > highestMidiNote) {
        throw std::invalid_argument("'midiNote' out of valid MIDI range (0\u2013127)");
    }
    // Note 60 gives 60 / 12 - 1 = 4, hence "C4"; notes 0 to 11 fall in octave -1.
    const int octave = midiNote / 12 - 1;
    return std::string(plainSharpNames[static_cast<std::size_t>(midiNote % 12)]) + std::to_string(octave);
}

std::string pitchClassName(int pitchClassValue)
{
    return std::string(displaySharpNames[static_cast<std::size_t>(pitchClass(pitchClassValue))]);
}

} // namespace theory

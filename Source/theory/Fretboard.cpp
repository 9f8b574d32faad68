/*
 * Turns a string and fret into a standard-tuning MIDI note, one semitone per fret.
 */
#include "theory/Fretboard.h"

namespace theory {

int openNote(int stringIndex)
{
    return openNotes.at(static_cast<std::size_t>(stringIndex));
}

int positionNote(int stringIndex, int fret)
{
    return openNote(stringIndex) + fret;
}

} // namespace theory

/*
 * Maps strings and frets to MIDI notes and labels, each fret adding one semitone to the open
 * string.
 */
#include "theory/Fretboard.h"

#include "theory/Notes.h"

namespace theory {

int openNote(int stringIndex)
{
    return openNotes.at(static_cast<std::size_t>(stringIndex));
}

int positionNote(int stringIndex, int fret)
{
    return openNote(stringIndex) + fret;
}

int intervalAboveRoot(const Position& position, int root)
{
    // Note 40 with root 9 gives 31, reduced to 7.
    return pitchClass(position.note - pitchClass(root));
}

std::string stringLabel(int stringIndex)
{
    return std::to_string(stringIndex + 1) + " \u00B7 " + pitchClassName(openNote(stringIndex));
}

} // namespace theory

#pragma once

#include "theory/Fretboard.h"
#include "theory/NoteSelection.h"

#include <vector>

namespace training {

// The pitch classes the selection holds somewhere, ascending: the note names an "every place"
// drill can ask.
std::vector<int> noteNamesOf(const theory::NoteSelection& selection);

// Every place of the selection whose note has this pitch class, string by string from the lowest
// (string 6) up, and up the neck on each string: the targets of one "every place" drill.
std::vector<theory::Position> everyPlaceOf(const theory::NoteSelection& selection, int pitchClass);

} // namespace training

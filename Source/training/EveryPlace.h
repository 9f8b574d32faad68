#pragma once

#include "theory/Fretboard.h"
#include "theory/NoteSelection.h"
#include "theory/Tuning.h"

#include <vector>

namespace training {

// The pitch classes the selection holds somewhere, ascending: the note names an "every place"
// drill can ask.
std::vector<int> noteNamesOf(const theory::NoteSelection& selection, const theory::Tuning& tuning);

// Every place of the selection whose note has this pitch class in this tuning, string by string
// from the lowest (string 6) up, and up the neck on each string: the targets of one "every place" drill.
std::vector<theory::Position> everyPlaceOf(const theory::NoteSelection& selection,
                                           const theory::Tuning& tuning, int pitchClass);

} // namespace training

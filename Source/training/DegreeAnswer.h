#pragma once

#include "theory/NoteSelection.h"
#include "theory/Tuning.h"

namespace training {

// A heard degree is found by playing its pitch class in any octave the selection's strings and
// frets hold: the key, not the register, is what the ear is asked for.
bool answersDegree(const theory::NoteSelection& selection, const theory::Tuning& tuning, int targetNote,
                   int playedNote);

} // namespace training

/*
 * Accepts a played note when it shares the target's pitch class and some position of the selection
 * sounds exactly that note, comparing pitch classes first to spare listing the positions.
 */
#include "training/DegreeAnswer.h"

#include "theory/Notes.h"

#include <algorithm>

namespace training {

bool answersDegree(const theory::NoteSelection& selection, const theory::Tuning& tuning, int targetNote,
                   int playedNote)
{
    if (theory::pitchClass(targetNote) != theory::pitchClass(playedNote)) {
        return false;
    }
    const std::vector<theory::Position> positions = selection.positions(tuning);
    return std::any_of(positions.begin(), positions.end(), [playedNote](const theory::Position& position) {
        return position.note == playedNote;
    });
}

} // namespace training

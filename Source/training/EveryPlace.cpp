/*
 * Works out what an "every place" drill can ask, the distinct pitch classes of a selection, and
 * where each lies on the neck, in the order the drill climbs.
 */
#include "training/EveryPlace.h"

#include "theory/Notes.h"

#include <algorithm>

namespace training {

std::vector<int> noteNamesOf(const theory::NoteSelection& selection, const theory::Tuning& tuning)
{
    std::vector<int> names;
    for (const int note : selection.notes(tuning)) {
        names.push_back(theory::pitchClass(note));
    }
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring equals, so the sort must come first: 4, 7, 4 becomes 4, 4, 7
    // and then 4, 7.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<theory::Position> everyPlaceOf(const theory::NoteSelection& selection,
                                           const theory::Tuning& tuning, int pitchClass)
{
    std::vector<theory::Position> places;
    for (const theory::Position& position : selection.positions(tuning)) {
        // The argument is reduced as well, so a full MIDI note such as 64 works like 4.
        if (theory::pitchClass(position.note) == theory::pitchClass(pitchClass)) {
            places.push_back(position);
        }
    }
    // String index 5 is the lowest string: the drill climbs from it to the high E.
    std::stable_sort(places.begin(), places.end(), [](const theory::Position& a, const theory::Position& b) {
        return a.stringIndex != b.stringIndex ? a.stringIndex > b.stringIndex : a.fret < b.fret;
    });
    return places;
}

} // namespace training

#pragma once

#include "theory/Notes.h"

#include <cstdint>

namespace theory {

struct NoteSelection;

// How the user wants black keys named: always with sharps, always with flats, or as the key
// signature of the selection's root and pattern has them.
enum class Accidentals : std::int32_t { Sharps = 0, Flats = 1, Key = 2 };

// The spelling of the notes shown for a selection. By key: the major key whose signature the
// pattern on that root shares (D dorian and A minor read as C major, F major has B♭, E major
// has D♯); keys with flats are spelled with flats, all others (C major and F♯ major included)
// with sharps. The chromatic scale has no key and is spelled with sharps.
Spelling spellingOf(Accidentals accidentals, const NoteSelection& selection);

} // namespace theory

#pragma once

#include "theory/Catalogue.h"
#include "theory/NoteSelection.h"

#include <cstdint>
#include <vector>

namespace training {

// What sounds at once for a while: a chord, a run's note, or silence (no notes).
struct CadenceStep {
    std::vector<int> midiNotes;
    std::int32_t duration_ms = 0;
};

// How the key is set before a degree is heard.
struct CadenceTiming {
    // Long enough to be heard as a chord, short enough that I-IV-V-I takes two seconds.
    std::int32_t chord_ms = 500;
    // A run's notes come faster: they make one line rather than chords of one note.
    std::int32_t runNote_ms = 220;
    // Silence after the key, so that the degree stands apart from the last chord.
    std::int32_t gapBeforeDegree_ms = 400;
    // Velocity 0..1 (1 is MIDI 127): softer than the degree, which sounds at full velocity.
    float velocity = 0.6f;
    // The tonic lies from C3 up to B3, the middle of the guitar's range.
    int lowestTonic = 48;
};

// The scale or chord whose key the cadence sets: the selection's own, or major for a chromatic one,
// which has no key of its own. Degrees heard are named in it.
const theory::PatternDef& keyPattern(const theory::NoteSelection& selection);

// The key of the selection, as it sounds before a degree: I-IV-V-I of the scale's own triads for
// a seven-note scale (a chromatic selection's key is taken as major), else a run up the scale's
// or chord's tones from the root to its octave; then the gap before the degree.
std::vector<CadenceStep> cadenceFor(const theory::NoteSelection& selection, const CadenceTiming& timing = {});

} // namespace training

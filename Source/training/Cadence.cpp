/*
 * Turns a selection into the timed steps that set its key. keyPattern picks the intervals, and
 * cadenceFor stacks them on the tonic as triads or lines them up as a run. Both shapes end with a
 * step that has no notes.
 */
#include "training/Cadence.h"

#include "theory/Notes.h"

namespace training {

namespace {

constexpr std::size_t kDiatonic = 7;
// I, IV, V, I as scale indexes.
constexpr std::size_t kCadenceDegrees[] = {0, 3, 4, 0};

// The scale's k-th tone above the tonic, counting on into the next octaves.
int toneAbove(const std::vector<int>& intervals, std::size_t k)
{
    return intervals[k % intervals.size()] + 12 * static_cast<int>(k / intervals.size());
}

} // namespace

const theory::PatternDef& keyPattern(const theory::NoteSelection& selection)
{
    if (selection.isChromatic()) {
        return theory::scaleAt(theory::findScale("major"));
    }
    return selection.pattern();
}

std::vector<CadenceStep> cadenceFor(const theory::NoteSelection& selection, const CadenceTiming& timing)
{
    // lowestTonic has to be a C for the sum to land on the root: 48 + 9 is 57, an A.
    const int tonic = timing.lowestTonic + theory::pitchClass(selection.root);
    const std::vector<int>& intervals = keyPattern(selection).intervals;
    std::vector<CadenceStep> steps;
    if (!selection.isChord() && intervals.size() == kDiatonic) {
        for (const std::size_t degree : kCadenceDegrees) {
            // Every second scale tone makes the triad: V in major takes tones 4, 6 and 8, which
            // are 7, 11 and 14 semitones up.
            steps.push_back({{tonic + toneAbove(intervals, degree), tonic + toneAbove(intervals, degree + 2),
                              tonic + toneAbove(intervals, degree + 4)},
                             timing.chord_ms});
        }
    } else {
        for (const int interval : intervals) {
            steps.push_back({{tonic + interval}, timing.runNote_ms});
        }
        steps.push_back({{tonic + 12}, timing.runNote_ms});
    }
    steps.push_back({{}, timing.gapBeforeDegree_ms});
    return steps;
}

} // namespace training

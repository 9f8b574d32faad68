/*
 * Turns a choice of pattern, root, degrees, strings and frets into playable positions and notes,
 * and into text that describes it. Presets are ways of filling the degree set: applyPreset looks a
 * key up among the scale's sub-patterns and copies its tones. Positions are read from the degree
 * set, not from the preset, so normalise is what brings the two back into agreement after fields
 * were changed separately.
 */
#include "theory/NoteSelection.h"

#include "theory/Notes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace theory {

namespace {

using DegreeSet = std::array<bool, 12>;

// Order and duplicates are lost here, so sets can be compared whatever order a sub-pattern lists
// its tones in.
DegreeSet degreeSetOf(const std::vector<int>& intervals)
{
    DegreeSet set{};
    for (int interval : intervals) {
        set[static_cast<std::size_t>(pitchClass(interval))] = true;
    }
    return set;
}

// The sub-patterns are built anew for the current scale, so a key from another scale may not be
// found. The spelling affects labels only, so sharps serve for a lookup by key. Chords have no
// sub-patterns.
std::optional<SubPattern> findSubPattern(const NoteSelection& selection, std::string_view key)
{
    if (selection.isChord()) {
        return std::nullopt;
    }
    for (SubPattern& candidate : subPatterns(selection.pattern(), selection.root, Spelling::Sharps)) {
        if (candidate.key == key) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

} // namespace

const PatternDef& NoteSelection::pattern() const
{
    return isChord() ? chordAt(chordIndex) : scaleAt(scaleIndex);
}

bool NoteSelection::isChromatic() const
{
    return type == SelectionType::Scale && pattern().key == "chromatic";
}

void NoteSelection::resetDegrees()
{
    degrees = degreeSetOf(pattern().intervals);
    preset = std::string(presetAll);
}

bool NoteSelection::applyPreset(std::string_view key)
{
    if (key == presetAll) {
        resetDegrees();
        return true;
    }
    // The lookup is finished before any field changes, so an unknown key leaves the selection
    // untouched.
    const std::optional<SubPattern> found = findSubPattern(*this, key);
    if (!found) {
        return false;
    }
    degrees = degreeSetOf(found->intervals);
    preset = std::string(key);
    return true;
}

// The order matters: type and indexes are settled before the preset is checked against the pattern
// they select, and the fret range before the anchor is held inside it.
void NoteSelection::normalise()
{
    // Type and labels have no other meanings; stray values would make stored and shown forms disagree.
    if (type != SelectionType::Scale && type != SelectionType::Chord) {
        type = SelectionType::Scale;
    }
    if (labels != LabelMode::Degrees && labels != LabelMode::Notes && labels != LabelMode::Off &&
        labels != LabelMode::Intervals) {
        labels = LabelMode::Degrees;
    }
    if (scaleIndex < 0 || scaleIndex >= static_cast<int>(scaleCatalogue().size())) {
        scaleIndex = 0;
    }
    if (chordIndex < 0 || chordIndex >= static_cast<int>(chordCatalogue().size())) {
        chordIndex = 0;
    }
    root = pitchClass(root);
    fretFrom = std::clamp(fretFrom, lowestFret, highestFret);
    fretTo = std::clamp(fretTo, lowestFret, highestFret);
    // Reversed ends are swapped, so 12 to 5 becomes 5 to 12. The clamp of the anchor below needs
    // this, as std::clamp is undefined when its low bound exceeds its high one.
    if (fretTo < fretFrom) {
        std::swap(fretFrom, fretTo);
    }
    fretAnchor = std::clamp(fretAnchor, fretFrom, fretTo);

    // A custom preset stays custom even when its degrees happen to equal the whole pattern.
    if (preset == presetCustom) {
        return;
    }
    const bool matchesPattern = degrees == degreeSetOf(pattern().intervals);
    if (preset == presetAll) {
        if (!matchesPattern) {
            preset = std::string(presetCustom);
        }
        return;
    }
    // A sub-pattern preset survives only if the scale still has it and the degrees still match.
    // "chord:9:minor" chosen in the major scale is not found in natural minor, which lacks degree
    // 9, so it turns into "custom", or "all" if the degrees are the full pattern.
    const std::optional<SubPattern> found = findSubPattern(*this, preset);
    if (found && degrees == degreeSetOf(found->intervals)) {
        return;
    }
    preset = std::string(matchesPattern ? presetAll : presetCustom);
}

std::vector<Position> NoteSelection::positions(const Tuning& tuning) const
{
    // Frets beyond the board hold no positions, however far a stray range reaches.
    const int first = std::max(fretFrom, lowestFret);
    const int last = std::min(fretTo, highestFret);
    std::vector<Position> result;
    for (int s = 0; s < stringCount; ++s) {
        if (!strings[static_cast<std::size_t>(s)]) {
            continue;
        }
        for (int f = first; f <= last; ++f) {
            // intervalAt reduces its result into 0..11, so it can index the degrees even when the
            // root has not been normalised.
            if (degrees[static_cast<std::size_t>(tuning.intervalAt(s, f, root))]) {
                result.push_back({s, f, tuning.positionNote(s, f)});
            }
        }
    }
    return result;
}

std::vector<int> NoteSelection::notes(const Tuning& tuning) const
{
    std::vector<int> result;
    for (const Position& position : positions(tuning)) {
        result.push_back(position.note);
    }
    // One pitch can lie on several strings: in standard tuning 64 is both string index 0 open and
    // index 1 at fret 5. std::unique drops only neighbouring duplicates, so the sort has to come
    // first.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::string NoteSelection::patternDescription(Spelling spelling) const
{
    // The chromatic scale holds the same notes on any root, so the root is left out.
    if (isChromatic()) {
        return pattern().displayName;
    }
    return pitchClassName(root, spelling) + " " + pattern().displayName;
}

// With string indexes 0 and 2 on in standard tuning this gives "Strings 1 · E, 3 · G".
std::string NoteSelection::stringsDescription(const Tuning& tuning, Spelling spelling) const
{
    const auto enabled = std::count(strings.begin(), strings.end(), true);
    if (enabled == stringCount) {
        return "All strings";
    }
    if (enabled == 0) {
        return "No strings";
    }
    std::string text = enabled == 1 ? "String " : "Strings ";
    bool first = true;
    for (int s = 0; s < stringCount; ++s) {
        if (strings[static_cast<std::size_t>(s)]) {
            text += (first ? "" : ", ") + tuning.stringLabel(s, spelling);
            first = false;
        }
    }
    return text;
}

std::string NoteSelection::fretsDescription() const
{
    if (fretFrom == fretTo) {
        return fretFrom == 0 ? "Open strings" : "Fret " + std::to_string(fretFrom);
    }
    return "Frets " + std::to_string(fretFrom) + "\u2013" + std::to_string(fretTo);
}

} // namespace theory

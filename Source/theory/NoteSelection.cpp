#include "theory/NoteSelection.h"

#include "settings/IniFile.h"
#include "theory/Notes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace {

using DegreeSet = std::array<bool, 12>;

constexpr std::array<std::string_view, 3> labelNames = {"degrees", "notes", "off"};

DegreeSet degreeSetOf(const std::vector<int>& intervals)
{
    DegreeSet set{};
    for (int interval : intervals) {
        set[static_cast<std::size_t>(pitchClass(interval))] = true;
    }
    return set;
}

const PatternDef& entryOr0(const std::vector<PatternDef>& catalogue, int index)
{
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < catalogue.size();
    return catalogue[inside ? static_cast<std::size_t>(index) : 0];
}

std::optional<SubPattern> findSubPattern(const NoteSelection& selection, std::string_view key)
{
    if (selection.isChord()) {
        return std::nullopt;
    }
    for (SubPattern& candidate : subPatterns(selection.pattern(), selection.root)) {
        if (candidate.key == key) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

template <std::size_t N> std::string flagsText(const std::array<bool, N>& flags)
{
    std::string text;
    for (bool on : flags) {
        text += on ? '1' : '0';
    }
    return text;
}

template <std::size_t N> std::optional<std::array<bool, N>> parseFlags(std::string_view text)
{
    if (text.size() != N) {
        return std::nullopt;
    }
    std::array<bool, N> flags{};
    for (std::size_t i = 0; i < N; ++i) {
        if (text[i] != '0' && text[i] != '1') {
            return std::nullopt;
        }
        flags[i] = text[i] == '1';
    }
    return flags;
}

// An optional "-" and decimal digits within the signed 32-bit range, then within 0..maximum.
std::optional<int> parseCount(std::string_view text, int maximum)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < 0 || value > maximum) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

int indexOf(std::string_view text, const std::array<std::string_view, 3>& names)
{
    const auto it = std::find(names.begin(), names.end(), text);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Reads one key of the selection; the callback sees only values that are present.
class SelectionReader {
public:
    SelectionReader(const IniFile& file, std::string_view prefix) : file(file), prefix(prefix) {}

    template <typename Apply> void read(std::string_view suffix, Apply apply) const
    {
        if (const std::optional<std::string> value = file.get(prefix + std::string(suffix))) {
            apply(std::string_view(*value));
        }
    }

    void readCount(std::string_view suffix, int maximum, int& field) const
    {
        read(suffix, [&](std::string_view text) {
            if (const std::optional<int> value = parseCount(text, maximum)) {
                field = *value;
            }
        });
    }

private:
    const IniFile& file;
    std::string prefix;
};

} // namespace

const PatternDef& NoteSelection::pattern() const
{
    return isChord() ? entryOr0(chordCatalogue(), chordIndex) : entryOr0(scaleCatalogue(), scaleIndex);
}

bool NoteSelection::isChromatic() const
{
    return type == scaleType && pattern().key == "chromatic";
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
    const std::optional<SubPattern> found = findSubPattern(*this, key);
    if (!found) {
        return false;
    }
    degrees = degreeSetOf(found->intervals);
    preset = std::string(key);
    return true;
}

void NoteSelection::normalise()
{
    // Type and labels have no other meanings; stray values would make stored and shown forms disagree.
    if (type != scaleType && type != chordType) {
        type = scaleType;
    }
    if (labels < labelDegrees || labels > labelsOff) {
        labels = labelDegrees;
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
    if (fretTo < fretFrom) {
        std::swap(fretFrom, fretTo);
    }
    fretAnchor = std::clamp(fretAnchor, fretFrom, fretTo);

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
    const std::optional<SubPattern> found = findSubPattern(*this, preset);
    if (found && degrees == degreeSetOf(found->intervals)) {
        return;
    }
    preset = std::string(matchesPattern ? presetAll : presetCustom);
}

std::vector<Position> NoteSelection::positions() const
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
            const Position position{s, f, positionNote(s, f)};
            if (degrees[static_cast<std::size_t>(intervalAboveRoot(position, root))]) {
                result.push_back(position);
            }
        }
    }
    return result;
}

std::vector<int> NoteSelection::notes() const
{
    std::vector<int> result;
    for (const Position& position : positions()) {
        result.push_back(position.note);
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::string NoteSelection::patternDescription() const
{
    if (isChromatic()) {
        return pattern().displayName;
    }
    return pitchClassName(root) + " " + pattern().displayName;
}

std::string NoteSelection::stringsDescription() const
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
            text += (first ? "" : ", ") + stringLabel(s);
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

NoteSelection readSelection(const IniFile& file, std::string_view prefix)
{
    NoteSelection s;
    const SelectionReader reader(file, prefix);
    reader.read("/Type", [&](std::string_view text) {
        if (text == "chord") {
            s.type = NoteSelection::chordType;
        } else if (text == "scale") {
            s.type = NoteSelection::scaleType;
        }
    });
    reader.read("/Scale", [&](std::string_view text) {
        if (const int index = findScale(text); index >= 0) {
            s.scaleIndex = index;
        }
    });
    reader.read("/Chord", [&](std::string_view text) {
        if (const int index = findChord(text); index >= 0) {
            s.chordIndex = index;
        }
    });
    reader.readCount("/Root", 11, s.root);
    reader.readCount("/FretFrom", highestFret, s.fretFrom);
    reader.readCount("/FretTo", highestFret, s.fretTo);
    reader.readCount("/FretAnchor", highestFret, s.fretAnchor);
    reader.read("/Degrees", [&](std::string_view text) {
        if (const auto flags = parseFlags<12>(text)) {
            s.degrees = *flags;
        }
    });
    reader.read("/Strings", [&](std::string_view text) {
        if (const auto flags = parseFlags<stringCount>(text)) {
            s.strings = *flags;
        }
    });
    reader.read("/Preset", [&](std::string_view text) { s.preset = std::string(text); });
    reader.read("/Labels", [&](std::string_view text) {
        if (const int index = indexOf(text, labelNames); index >= 0) {
            s.labels = index;
        }
    });
    s.normalise();
    return s;
}

void writeSelection(IniFile& file, std::string_view prefix, const NoteSelection& selection)
{
    const std::string p(prefix);
    const bool knownLabels = selection.labels >= 0 && selection.labels < static_cast<int>(labelNames.size());
    file.set(p + "/Type", selection.isChord() ? "chord" : "scale");
    file.set(p + "/Scale", entryOr0(scaleCatalogue(), selection.scaleIndex).key);
    file.set(p + "/Chord", entryOr0(chordCatalogue(), selection.chordIndex).key);
    file.set(p + "/Root", std::to_string(selection.root));
    file.set(p + "/Degrees", flagsText(selection.degrees));
    file.set(p + "/Preset", selection.preset);
    file.set(p + "/Strings", flagsText(selection.strings));
    file.set(p + "/FretFrom", std::to_string(selection.fretFrom));
    file.set(p + "/FretTo", std::to_string(selection.fretTo));
    file.set(p + "/FretAnchor", std::to_string(selection.fretAnchor));
    file.set(p + "/Labels",
             std::string(labelNames[knownLabels ? static_cast<std::size_t>(selection.labels) : 0]));
}

/*
 * Stores a note selection as a group of text keys under a caller's prefix and reads it back.
 * Reading starts from a default selection and lets each key replace its field only if the text is
 * acceptable, then normalises the result as a whole. Scales, chords and label modes are stored by
 * name, the on/off sets as strings of 0 and 1. selectionText uses the same writer on a file held
 * in memory, so both forms stay alike.
 */
#include "settings/SelectionFile.h"

#include "files/IniFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace settings {

namespace {

// In the order of theory::LabelMode.
constexpr std::array<std::string_view, 4> labelNames = {"degrees", "notes", "off", "intervals"};

// The first character stands for index 0, the order parseFlags expects.
template <std::size_t N> std::string flagsText(const std::array<bool, N>& flags)
{
    std::string text;
    for (bool on : flags) {
        text += on ? '1' : '0';
    }
    return text;
}

// Accepts the text whole or not at all: it needs exactly N characters, each 0 or 1. With N of 12,
// "101" is refused, not padded.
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
    // Refuses a lone "-" as well, since the sign is already gone. "-0" passes and gives 0.
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is. The extra 1 admits 2147483648, the magnitude of the lowest 32-bit value.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Too large a number is refused, not clamped: "12" with a maximum of 11 leaves the caller's
    // field at its default.
    if (value < 0 || value > maximum) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Gives the position of text in names, or -1 when it is not there. The match is exact, including
// case.
template <std::size_t N> int indexOf(std::string_view text, const std::array<std::string_view, N>& names)
{
    const auto it = std::find(names.begin(), names.end(), text);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Reads one key of the selection; the callback sees only values that are present.
class SelectionReader {
public:
    // The file is held by reference and must outlive the reader, while the prefix is copied.
    SelectionReader(const files::IniFile& file, std::string_view prefix) : file_(file), prefix_(prefix) {}

    template <typename Apply> void read(std::string_view suffix, Apply apply) const
    {
        if (const std::optional<std::string> value = file_.get(prefix_ + std::string(suffix))) {
            // The view refers to a string that lives only for this call, so a callback that keeps
            // the text has to copy it, as the one for "/Preset" does.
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
    const files::IniFile& file_;
    std::string prefix_;
};

} // namespace

theory::NoteSelection readSelection(const files::IniFile& file, std::string_view prefix)
{
    theory::NoteSelection s;
    const SelectionReader reader(file, prefix);
    reader.read("/Type", [&](std::string_view text) {
        if (text == "chord") {
            s.type = theory::SelectionType::Chord;
        } else if (text == "scale") {
            s.type = theory::SelectionType::Scale;
        }
    });
    reader.read("/Scale", [&](std::string_view text) {
        // A negative index means the name is unknown, and the default scale then stays.
        if (const int index = theory::findScale(text); index >= 0) {
            s.scaleIndex = index;
        }
    });
    reader.read("/Chord", [&](std::string_view text) {
        if (const int index = theory::findChord(text); index >= 0) {
            s.chordIndex = index;
        }
    });
    reader.readCount("/Root", 11, s.root);
    reader.readCount("/FretFrom", theory::highestFret, s.fretFrom);
    reader.readCount("/FretTo", theory::highestFret, s.fretTo);
    reader.readCount("/FretAnchor", theory::highestFret, s.fretAnchor);
    reader.read("/Degrees", [&](std::string_view text) {
        if (const auto flags = parseFlags<12>(text)) {
            s.degrees = *flags;
        }
    });
    reader.read("/Strings", [&](std::string_view text) {
        if (const auto flags = parseFlags<theory::stringCount>(text)) {
            s.strings = *flags;
        }
    });
    // Taken as it stands, without a check of its own.
    reader.read("/Preset", [&](std::string_view text) { s.preset = std::string(text); });
    reader.read("/Labels", [&](std::string_view text) {
        if (const int index = indexOf(text, labelNames); index >= 0) {
            s.labels = static_cast<theory::LabelMode>(index);
        }
    });
    // Has to come last: until here each value has been checked only by itself, and a pair such as
    // FretFrom 3 with FretTo 1 passes those checks.
    s.normalise();
    return s;
}

void writeSelection(files::IniFile& file, std::string_view prefix, const theory::NoteSelection& selection)
{
    const std::string p(prefix);
    const auto labelIndex = static_cast<std::size_t>(selection.labels);
    // Guards the array access below. A label mode without a name is written as the first one,
    // "degrees".
    const bool knownLabels = labelIndex < labelNames.size();
    file.set(p + "/Type", selection.isChord() ? "chord" : "scale");
    // The key is stored, not the index, so a stored selection does not depend on the order of the
    // scale table.
    file.set(p + "/Scale", theory::scaleAt(selection.scaleIndex).key);
    file.set(p + "/Chord", theory::chordAt(selection.chordIndex).key);
    file.set(p + "/Root", std::to_string(selection.root));
    file.set(p + "/Degrees", flagsText(selection.degrees));
    file.set(p + "/Preset", selection.preset);
    file.set(p + "/Strings", flagsText(selection.strings));
    file.set(p + "/FretFrom", std::to_string(selection.fretFrom));
    file.set(p + "/FretTo", std::to_string(selection.fretTo));
    file.set(p + "/FretAnchor", std::to_string(selection.fretAnchor));
    file.set(p + "/Labels", std::string(labelNames[knownLabels ? labelIndex : 0]));
}

std::string selectionText(const theory::NoteSelection& selection)
{
    // Starts empty and is never saved, so the text holds this selection's keys alone.
    files::IniFile file;
    writeSelection(file, "/Selection", selection);
    return file.text();
}

} // namespace settings

/*
 * Describes guitar tunings by their open strings and converts them to and from text. parseTuning
 * takes a catalogue key or six note numbers, and tuningText writes a form it can read back,
 * provided the notes are within the open-note limits. Text lists the lowest string first while the
 * array holds the highest first, so both functions reverse the order.
 */
#include "theory/Tuning.h"

#include <algorithm>

namespace theory {

namespace {

constexpr std::string_view customName = "Custom tuning";

} // namespace

int Tuning::openNote(int stringIndex) const
{
    return openNotes.at(static_cast<std::size_t>(stringIndex));
}

int Tuning::positionNote(int stringIndex, int fret) const
{
    return openNote(stringIndex) + fret;
}

// The result is always in 0..11, also for notes below the root: 40 with root 9 gives 31, which
// reduces to 7.
int Tuning::intervalAt(int stringIndex, int fret, int root) const
{
    return pitchClass(positionNote(stringIndex, fret) - root);
}

std::string Tuning::stringLabel(int stringIndex, Spelling spelling) const
{
    return std::to_string(stringIndex + 1) + " \u00B7 " + pitchClassName(openNote(stringIndex), spelling);
}

// Key and notes must both match, so a tuning whose notes were changed under a catalogue key reads
// as custom.
std::string Tuning::name() const
{
    for (const NamedTuning& named : tuningCatalogue()) {
        if (named.key == key && named.openNotes == openNotes) {
            return std::string(named.name);
        }
    }
    return std::string(customName);
}

const std::vector<NamedTuning>& tuningCatalogue()
{
    static const std::vector<NamedTuning> catalogue = {
        {"standard", "Standard tuning", openNotes},
        {"drop-d", "Drop D", {64, 59, 55, 50, 45, 38}},
        {"half-step-down", "Half-step down", {63, 58, 54, 49, 44, 39}},
        {"dadgad", "DADGAD", {62, 57, 55, 50, 45, 38}},
        {"open-g", "Open G", {62, 59, 55, 50, 43, 38}},
        {"open-d", "Open D", {62, 57, 54, 50, 45, 38}},
        {"open-e", "Open E", {64, 59, 56, 52, 47, 40}},
        {"all-fourths", "All fourths", {65, 60, 55, 50, 45, 40}},
    };
    return catalogue;
}

// Relies on the standard tuning staying first in the catalogue.
Tuning standardTuning()
{
    const NamedTuning& standard = tuningCatalogue().front();
    return {std::string(standard.key), standard.openNotes};
}

std::optional<Tuning> parseTuning(std::string_view text)
{
    for (const NamedTuning& named : tuningCatalogue()) {
        if (named.key == text) {
            return Tuning{std::string(named.key), named.openNotes};
        }
    }
    // Six numbers, lowest string first; the tuning keeps them by string index, highest first.
    std::array<int, stringCount> notes{};
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == ',') {
            ++at;
            continue;
        }
        int value = 0;
        std::size_t digits = 0;
        // Three digits at most keep the value under 1000, so it cannot overflow; a fourth digit is
        // left unread and fails the separator test below.
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3; ++at, ++digits) {
            value = value * 10 + (text[at] - '0');
        }
        const bool separated = at == text.size() || text[at] == ' ' || text[at] == ',';
        // Refusing a seventh number here, before it is stored, keeps the index below from going
        // under zero.
        if (digits == 0 || !separated || count == stringCount || value < lowestOpenNote ||
            value > highestOpenNote) {
            return std::nullopt;
        }
        // The first number goes to the last index: in "40 45 50 55 59 64" the 40 lands at index 5,
        // the lowest string.
        notes[static_cast<std::size_t>(stringCount - 1 - count)] = value;
        ++count;
    }
    if (count != stringCount) {
        return std::nullopt;
    }
    // A list that is one of the catalogue's is that tuning, by its name.
    for (const NamedTuning& named : tuningCatalogue()) {
        if (named.openNotes == notes) {
            return Tuning{std::string(named.key), notes};
        }
    }
    // The empty key marks a tuning outside the catalogue, and makes tuningText write out its
    // notes.
    return Tuning{{}, notes};
}

std::string tuningText(const Tuning& tuning)
{
    if (!tuning.key.empty()) {
        return tuning.key;
    }
    std::string text;
    // Walks from the last index to the first, giving the lowest-first order that parseTuning
    // expects.
    for (auto note = tuning.openNotes.rbegin(); note != tuning.openNotes.rend(); ++note) {
        text += (text.empty() ? "" : " ") + std::to_string(*note);
    }
    return text;
}

} // namespace theory

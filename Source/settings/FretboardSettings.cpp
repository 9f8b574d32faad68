/*
 * Converts the [Fretboard] values to and from their text in settings.ini. The accidentals are
 * stored by name, and a name's position in one array doubles as its enum value in both directions.
 */
#include "settings/FretboardSettings.h"

#include "files/IniFile.h"

#include <array>
#include <string>

namespace settings {

namespace {

// In the order of theory::Accidentals.
constexpr std::array<std::string_view, 3> accidentalsNames = {"sharps", "flats", "key"};

} // namespace

theory::Spelling FretboardSettings::spellingFor(const theory::NoteSelection& selection) const
{
    return theory::spellingOf(accidentals, selection);
}

std::string_view accidentalsText(theory::Accidentals accidentals)
{
    const auto index = static_cast<std::size_t>(accidentals);
    // A value outside the array is written as "sharps", so the text is always one that
    // parseAccidentals accepts.
    return index < accidentalsNames.size() ? accidentalsNames[index] : accidentalsNames[0];
}

std::optional<theory::Accidentals> parseAccidentals(std::string_view text)
{
    for (std::size_t i = 0; i < accidentalsNames.size(); ++i) {
        if (accidentalsNames[i] == text) {
            // The position becomes the enum value, so reordering the names would change the
            // meaning of stored files.
            return static_cast<theory::Accidentals>(i);
        }
    }
    return std::nullopt;
}

FretboardSettings readFretboardSettings(const files::IniFile& file)
{
    FretboardSettings fretboard;
    // Falls back to the member's own initial value, which keeps the default in one place.
    fretboard.tuning = theory::parseTuning(file.getOr("/Fretboard/Tuning", "")).value_or(fretboard.tuning);
    const std::string leftHanded = file.getOr("/Fretboard/LeftHanded", "");
    // Any other text, or none, gives false, which is also the default.
    fretboard.leftHanded = leftHanded == "1" || leftHanded == "true";
    fretboard.accidentals =
        parseAccidentals(file.getOr("/Fretboard/Accidentals", "")).value_or(fretboard.accidentals);
    return fretboard;
}

void writeFretboardSettings(files::IniFile& file, const FretboardSettings& fretboard)
{
    file.set("/Fretboard/Tuning", theory::tuningText(fretboard.tuning));
    file.set("/Fretboard/LeftHanded", fretboard.leftHanded ? "1" : "0");
    file.set("/Fretboard/Accidentals", std::string(accidentalsText(fretboard.accidentals)));
}

} // namespace settings

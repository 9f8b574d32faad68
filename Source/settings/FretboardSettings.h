#pragma once

#include "theory/Accidentals.h"
#include "theory/Tuning.h"

#include <optional>
#include <string_view>

namespace files {
class IniFile;
}

namespace settings {

// How every drawn neck, drill and note name follows the player's guitar: its tuning, which hand
// frets it, and how black keys are named. Stored in settings.ini's [Fretboard] section.
struct FretboardSettings {
    theory::Tuning tuning = theory::standardTuning();
    // The nut on the right and fret numbers rising to the left, as a left-handed player sees the neck.
    bool leftHanded = false;
    theory::Accidentals accidentals = theory::Accidentals::Sharps;

    bool operator==(const FretboardSettings&) const = default;

    // The spelling of what is shown for this selection.
    theory::Spelling spellingFor(const theory::NoteSelection& selection) const;
};

// "/Fretboard/Tuning" (a tuning key or six MIDI notes, lowest string first), "/Fretboard/LeftHanded"
// ("1"/"true" or "0"/"false") and "/Fretboard/Accidentals" ("sharps", "flats", "key"); a missing
// key or a value none of these reads as the default, silently.
FretboardSettings readFretboardSettings(const files::IniFile& file);
void writeFretboardSettings(files::IniFile& file, const FretboardSettings& fretboard);

// "sharps", "flats", "key", and back; nothing for any other text.
std::string_view accidentalsText(theory::Accidentals accidentals);
std::optional<theory::Accidentals> parseAccidentals(std::string_view text);

} // namespace settings

#pragma once

#include "files/IniFile.h"

#include <filesystem>
#include <string>

namespace settings {

// settings.ini as a load or a save of it starts: what could be read of it, and what became of a
// damaged one. A damaged file holds a line that is not INI at all or keys before the first section
// (the program writes neither); unknown keys and values that read as their default are not damage.
struct SettingsFile {
    enum class State {
        // No file: every value keeps its default.
        Missing,
        Read,
        // There but not readable: a save must not write over it.
        Unreadable,
        // Damaged, renamed to keptAs and replaced by what could be read of it.
        KeptAside,
        // Damaged and it could not be renamed (failure says why): a save must not write over it.
        DamagedInPlace,
    };

    State state = State::Missing;
    // What could be read, without the keys before the first section.
    files::IniFile ini;
    std::filesystem::path keptAs;
    std::string failure;

    bool mayBeReplaced() const { return state != State::Unreadable && state != State::DamagedInPlace; }
};

// Reads settings.ini from the settings folder; a damaged file is set aside as
// settings.ini.damaged-DATE-TIME first, so that no save carries its stray lines or writes over it.
SettingsFile readSettingsFile();

} // namespace settings

#pragma once

#include <filesystem>

namespace platform {

// The folder of the running executable, where its shipped files lie; the current folder when the
// system cannot say.
std::filesystem::path programFolder();

// Where the user's settings live: $XDG_CONFIG_HOME/Fretquill, else $HOME/.config/Fretquill, else
// the same under the account's home from the password database (a relative or empty variable
// counts as none), else the relative folder "Fretquill". Nothing is created here.
std::filesystem::path settingsFolder();

// Where the user's data (the practice history) lives: $XDG_DATA_HOME/Fretquill, else
// $HOME/.local/share/Fretquill, else the same under the account's home, with the same rules as
// settingsFolder. Nothing is created here.
std::filesystem::path dataFolder();

// The process's current working folder; "." when it cannot be determined (it was removed, say).
std::filesystem::path currentFolder();

} // namespace platform

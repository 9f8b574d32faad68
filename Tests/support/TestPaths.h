#pragma once

#include <filesystem>
#include <string>

namespace test {

// The source tree, for fixtures kept in the repository.
std::filesystem::path sourceDir();

// The folder that holds the built program, its Resources and detection.ini.
std::filesystem::path programDir();

// A fresh, empty folder under the system's temporary folder, which stays until removed; TempDir
// removes its own.
std::filesystem::path makeTempDir(const std::string& name);

// TimGM6mb, the General MIDI SoundFont of Debian's timgm6mb-soundfont (scripts/install-deps
// installs it), by its own path: default-GM.sf2 follows whichever bank the machine prefers.
std::filesystem::path generalMidiSoundFont();

} // namespace test

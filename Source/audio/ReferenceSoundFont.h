#pragma once

#include "audio/SoundFontSynth.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// Where the reference-note SoundFont is looked for, in this order.
struct SoundFontPlaces {
    std::filesystem::path currentFolder;
    std::filesystem::path programFolder;
    // The folder that holds Source/ in the tree the program was built from.
    std::filesystem::path sourceRoot;
    // Linux's General MIDI SoundFont, tried when the app's own file is nowhere.
    std::filesystem::path systemSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
};

inline constexpr const char* kSoundFontFileName = "GeneralUser-GS_compact.sf2";

// The candidates in search order: each folder's Resources/<file name>, then the system font.
std::vector<std::filesystem::path> soundFontCandidates(const SoundFontPlaces& places);

// Loads the first candidate that is a regular file (after links): a pipe or a folder by that
// name is passed over. On failure appends the user's message to messages and returns nullptr.
std::unique_ptr<SoundFontSynth> loadReferenceSoundFont(const SoundFontPlaces& places,
                                                       std::vector<std::string>& messages);

} // namespace audio

/*
 * Walks the candidate paths in order and settles on the first regular file. That file ends the
 * search: if it does not load, later candidates are not tried. Each way of failing appends one
 * message before null is returned, so the caller only has to pass the list on.
 */
#include "audio/ReferenceSoundFont.h"

namespace audio {

std::vector<std::filesystem::path> soundFontCandidates(const SoundFontPlaces& places)
{
    return {places.currentFolder / "Resources" / kSoundFontFileName,
            places.programFolder / "Resources" / kSoundFontFileName,
            places.sourceRoot / "Resources" / kSoundFontFileName, places.systemSoundFont};
}

std::unique_ptr<SoundFontSynth> loadReferenceSoundFont(const SoundFontPlaces& places,
                                                       std::vector<std::string>& messages)
{
    for (const auto& candidate : soundFontCandidates(places)) {
        // A pipe or a device by that name would block start-up in the loader's open.
        std::error_code error;
        // With an error_code, a missing or unreadable path counts as no file here instead of
        // throwing.
        if (!std::filesystem::is_regular_file(candidate, error)) {
            continue;
        }
        auto synth = SoundFontSynth::load(candidate);
        if (!synth) {
            messages.push_back("The SoundFont file " + candidate.generic_string() +
                               " could not be loaded, so reference notes cannot be played.\n"
                               "Please re-extract the application package.");
        }
        // Null after a failed load too, with its message already added.
        return synth;
    }
    messages.push_back(std::string("The SoundFont file Resources/") + kSoundFontFileName +
                       " was not found next to the application, so reference notes cannot be played.\n"
                       "Please re-extract the application package.");
    return nullptr;
}

} // namespace audio

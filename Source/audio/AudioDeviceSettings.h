#pragma once

#include <string>

namespace audio {

// Audio devices chosen by name, as the audio library reports them (UTF-8), so that a choice
// survives devices being added or removed between runs.
struct AudioDeviceSettings {
    std::string hostApi;
    std::string inputDevice;
    std::string outputDevice;
    // In Hz; 0 asks for the output device's default rate.
    double sampleRate = 0;

    bool operator==(const AudioDeviceSettings&) const = default;
};

} // namespace audio

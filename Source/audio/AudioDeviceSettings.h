#pragma once

#include <cstdint>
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
    // Which input channel carries the guitar: 1 or 2, or 0 for both mixed.
    std::int32_t inputChannel = 1;
    // Gain put on the guitar's channel before it is measured and heard, for a quiet interface.
    double inputTrim_dB = 0;

    bool operator==(const AudioDeviceSettings&) const = default;
};

} // namespace audio

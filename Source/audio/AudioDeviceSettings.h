#pragma once

#include <string>

// Audio devices chosen by name, as the audio library reports them (UTF-8).
struct AudioDeviceSettings {
    std::string hostApi;
    std::string inputDevice;
    std::string outputDevice;
    // Hz; 0 = the output device's default rate.
    double sampleRate = 0.0;

    bool operator==(const AudioDeviceSettings&) const = default;
};

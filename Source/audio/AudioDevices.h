#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

// What `open` is asked for: devices by global index (-1 = the system default).
struct StreamRequest {
    // As inputDevice: no input at all, an output-only stream.
    static constexpr std::int32_t kNoDevice = -2;

    std::int32_t inputDevice = -1;
    std::int32_t outputDevice = -1;
    // Hz; 0 or less = the output device's default rate.
    double sampleRate = 0.0;
    std::int32_t framesPerBuffer = 512;
};

struct DeviceEntry {
    std::int32_t index = -1;
    std::string name;
    std::int32_t maxInputChannels = 0;
    std::int32_t maxOutputChannels = 0;
    double defaultSampleRate_Hz = 0.0;
};

struct HostApiEntry {
    std::int32_t index = -1;
    std::int32_t type = 0;
    std::string name;
    std::vector<DeviceEntry> devices;
};

} // namespace audio

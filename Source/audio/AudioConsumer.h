#pragma once

#include <cstdint>

namespace audio {

// What the stream callback feeds and asks, so the engine needs nothing of who listens. Both
// calls run on the audio thread: no allocation, no lock but the synthesizer's, no waiting.
class AudioConsumer {
public:
    virtual ~AudioConsumer() = default;

    // The first input channel of one callback.
    virtual void capture(const float* samples, std::int32_t count) = 0;
    // Adds what should sound (the reference note) onto the output channels.
    virtual void renderReference(float* left, float* right, std::int32_t count) = 0;

protected:
    AudioConsumer() = default;
    AudioConsumer(const AudioConsumer&) = default;
    AudioConsumer& operator=(const AudioConsumer&) = default;
};

} // namespace audio

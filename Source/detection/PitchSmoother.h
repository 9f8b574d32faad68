#pragma once

#include <cstddef>

namespace detection {

// The frequency the tuner shows: the tracker's readings smoothed over a time constant counted in
// samples, so a reading at every audio block glides as one at every tick would. A reading
// further from the shown one than the jitter of a ringing note (a pluck's attack settling, a peg
// turned, a new note) or the first after none is shown at once, so the smoothing never holds
// back the settling. Main thread only.
class PitchSmoother {
public:
    // The time constant of the glide: a ringing note's jitter (a cent or two from block to
    // block) is calmed without lagging a peg turned slowly.
    static constexpr float kTimeConstant_ms = 20.0f;
    // Further than this from the shown pitch a reading is taken at once: over twice the jitter.
    static constexpr float kJump_cents = 5.0f;

    explicit PitchSmoother(float sampleRate_Hz, float timeConstant_ms = kTimeConstant_ms);

    // The reading (0: none) taken elapsedSamples after the previous one; returns what to show
    // (0 while nothing rings).
    float update(float frequency_Hz, std::size_t elapsedSamples);
    void clear() { shown_Hz_ = 0.0f; }
    float shown_Hz() const { return shown_Hz_; }

private:
    float timeConstant_samples_;
    float shown_Hz_ = 0.0f;
};

} // namespace detection

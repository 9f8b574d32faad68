#include "detection/PitchSmoother.h"

#include <cmath>

namespace detection {

PitchSmoother::PitchSmoother(float sampleRate_Hz, float timeConstant_ms)
    : timeConstant_samples_(sampleRate_Hz * timeConstant_ms / 1000.0f)
{
}

float PitchSmoother::update(float frequency_Hz, std::size_t elapsedSamples)
{
    if (frequency_Hz <= 0.0f) {
        shown_Hz_ = 0.0f;
        return shown_Hz_;
    }
    const float step_octaves = shown_Hz_ > 0.0f ? std::log2(frequency_Hz / shown_Hz_) : 1.0f;
    if (std::fabs(step_octaves) * 1200.0f > kJump_cents) {
        shown_Hz_ = frequency_Hz;
        return shown_Hz_;
    }
    // Smoothed on the pitch (octaves), not on hertz, so a glide is as even up as down.
    const float share = 1.0f - std::exp(-static_cast<float>(elapsedSamples) / timeConstant_samples_);
    shown_Hz_ *= std::exp2(share * step_octaves);
    return shown_Hz_;
}

} // namespace detection

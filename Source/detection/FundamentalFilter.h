#pragma once

#include <array>
#include <span>

namespace detection {

// A steep low-pass (eighth-order Butterworth, four biquads) that keeps a note's first partial and
// takes its second down by about 30 dB when the cutoff is set 1.3 times above the fundamental: what
// is left rings at the fundamental alone, so a stiff string's stretched upper partials no longer
// pull a period measured on it sharp. Each call starts from rest. Main thread only.
class FundamentalFilter {
public:
    explicit FundamentalFilter(float sampleRate_Hz) : sampleRate_Hz_(sampleRate_Hz) {}

    // Filters input into output (of the same size) with the cutoff at cutoff_Hz.
    void lowPass(std::span<const float> input, std::span<float> output, float cutoff_Hz);

private:
    struct Section {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    void design(float cutoff_Hz);

    float sampleRate_Hz_;
    float designedFor_Hz_ = 0.0f;
    std::array<Section, 4> sections_{};
};

} // namespace detection

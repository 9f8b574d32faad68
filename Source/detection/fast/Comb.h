#pragma once

#include <cmath>
#include <numbers>

namespace detection {

// The comb y = x - kept * x(one period of the ringing note back) that takes a ringing note out
// of a stretch.
struct Comb {
    float kept = 1.0f;
    float ringing_Hz = 0.0f;

    // The power gain at a frequency whose phase over that period has the given cosine.
    static float gainAt(float kept, float cosine) { return 1.0f + kept * kept - 2.0f * kept * cosine; }
    // The power gain at a frequency: |1 - k e^(-i 2 pi f / f_ringing)|^2.
    float gain(float frequency_Hz) const
    {
        const float turn = 2.0f * std::numbers::pi_v<float> * frequency_Hz / ringing_Hz;
        return gainAt(kept, std::cos(turn));
    }
};

} // namespace detection

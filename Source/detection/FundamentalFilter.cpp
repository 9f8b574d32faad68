/*
 * Runs samples through four biquads in series that together make one steep low-pass. lowPass first
 * has design refresh the shared coefficients, recomputed only when the cutoff differs from the
 * last one, then filters the output in place, section by section.
 */
#include "detection/FundamentalFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace detection {

// The four sections' Q of an eighth-order Butterworth response: 1 / (2 cos((2k - 1) pi / 16)).
void FundamentalFilter::design(float cutoff_Hz)
{
    if (cutoff_Hz == designedFor_Hz_) {
        return;
    }
    designedFor_Hz_ = cutoff_Hz;
    // The clamp keeps the cutoff below half the sample rate: at 48000 Hz it stops at 21600 Hz.
    const double omega =
        2.0 * std::numbers::pi * std::min(cutoff_Hz, 0.45f * sampleRate_Hz_) / sampleRate_Hz_;
    for (std::size_t k = 0; k < sections_.size(); ++k) {
        // With k from 0 to 3, q runs from 0.51 up to 2.56.
        const double q = 1.0 / (2.0 * std::cos(static_cast<double>(2 * k + 1) * std::numbers::pi / 16.0));
        const double alpha = std::sin(omega) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double b1 = (1.0 - std::cos(omega)) / a0;
        sections_[k] = {b1 / 2.0, b1, b1 / 2.0, -2.0 * std::cos(omega) / a0, (1.0 - alpha) / a0};
    }
}

void FundamentalFilter::lowPass(std::span<const float> input, std::span<float> output, float cutoff_Hz)
{
    design(cutoff_Hz);
    std::copy(input.begin(), input.end(), output.begin());
    for (const Section& section : sections_) {
        // Direct form II transposed, in double: a low cutoff puts the poles close to 1.
        double z1 = 0.0;
        double z2 = 0.0;
        for (float& sample : output) {
            const double in = sample;
            const double out = section.b0 * in + z1;
            // z1 needs the old z2, so it is updated first.
            z1 = section.b1 * in - section.a1 * out + z2;
            z2 = section.b2 * in - section.a2 * out;
            sample = static_cast<float>(out);
        }
    }
}

} // namespace detection

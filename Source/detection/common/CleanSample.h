#pragma once

#include <algorithm>
#include <cmath>
#include <span>

namespace detection {

// The largest magnitude a sample keeps on its way into detection: +6 dBFS (amplitude 2). A
// converter never delivers more than full scale and a float client's overshoot of a few dB
// passes untouched; anything beyond is a fault, clipped so that a frame's sums stay far from
// overflow and the level trackers see no more than a loud click.
inline constexpr float kSampleLimit = 2.0f;

// A non-finite sample (from a faulty driver, plugin or client) becomes silence; an absurd one
// is clipped to kSampleLimit.
inline float cleanSample(float sample)
{
    return std::isfinite(sample) ? std::clamp(sample, -kSampleLimit, kSampleLimit) : 0.0f;
}

inline void cleanSamples(std::span<float> samples)
{
    std::transform(samples.begin(), samples.end(), samples.begin(), cleanSample);
}

} // namespace detection

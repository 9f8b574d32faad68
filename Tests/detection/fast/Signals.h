/*
 * Makes test signals as plain sample vectors at one fixed rate, so that one helper's result can go
 * into the next: tones and noise are made first, then appended or summed. Durations in seconds
 * become sample counts beforehand. No state is kept between calls, and noise comes from the
 * caller's seed, so a test can repeat its input.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

// Small synthetic inputs for the fast detector's stages.
namespace signals {

inline constexpr float kRate_Hz = 48000.0f;

// Truncates: 0.0001 s is 4.8 samples and gives 4.
inline std::size_t samples(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate_Hz);
}

// A harmonic tone: partial h (1-based) at amplitudes[h - 1], decaying by decay_s (0 for steady).
inline std::vector<float> tone(float frequency_Hz, std::size_t count, const std::vector<float>& amplitudes,
                               double decay_s = 0.0)
{
    std::vector<float> out(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate_Hz;
        double sum = 0.0;
        for (std::size_t h = 0; h < amplitudes.size(); ++h) {
            sum += amplitudes[h] *
                   std::sin(2.0 * std::numbers::pi * frequency_Hz * static_cast<double>(h + 1) * t);
        }
        // Zero skips the division; otherwise the tone falls to 1/e, about 37 %, after decay_s.
        out[i] = static_cast<float>(decay_s > 0.0 ? sum * std::exp(-t / decay_s) : sum);
    }
    return out;
}

// A string-like tone whose partial h has amplitude scale / h.
inline std::vector<float> stringTone(float frequency_Hz, std::size_t count, float scale, double decay_s = 0.0)
{
    std::vector<float> amplitudes;
    // Stops below 0.45 of the rate, 21600 Hz, so no partial passes half the rate and aliases: 3000
    // Hz gets seven, up to 21000 Hz.
    for (int h = 1; h <= 10 && frequency_Hz * static_cast<float>(h) < 0.45f * kRate_Hz; ++h) {
        amplitudes.push_back(scale / static_cast<float>(h));
    }
    return tone(frequency_Hz, count, amplitudes, decay_s);
}

inline std::vector<float> whiteNoise(std::size_t count, float rms, unsigned seed)
{
    std::mt19937 random(seed);
    // With a mean of zero the standard deviation is the RMS; it must be above zero.
    std::normal_distribution<float> gauss(0.0f, rms);
    std::vector<float> out(count);
    for (float& sample : out) {
        sample = gauss(random);
    }
    return out;
}

inline std::vector<float> silence(std::size_t count)
{
    return std::vector<float>(count, 0.0f);
}

// a followed by b.
inline std::vector<float> joined(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// a with b added from offset on.
inline std::vector<float> mixed(std::vector<float> a, const std::vector<float>& b, std::size_t offset = 0)
{
    // The result keeps a's length: whatever of b runs past its end is dropped.
    for (std::size_t i = 0; i < b.size() && offset + i < a.size(); ++i) {
        a[offset + i] += b[i];
    }
    return a;
}

inline float rms(const std::vector<float>& samples)
{
    // Needs at least one sample: an empty input divides zero by zero and gives NaN.
    double energy = 0.0;
    for (const float sample : samples) {
        energy += static_cast<double>(sample) * sample;
    }
    return static_cast<float>(std::sqrt(energy / static_cast<double>(samples.size())));
}

} // namespace signals

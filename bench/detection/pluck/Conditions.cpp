/*
 * Makes test conditions for a detector's input: a hum built from summed sines and scaled to unit
 * RMS, and a vibrato that rereads a recording through a moving delay.
 */
#include "Conditions.h"

#include <cmath>
#include <numbers>

namespace pluck {

std::vector<float> mainsHum(double sampleRate_Hz, double duration_s, double mains_Hz)
{
    // Amplitudes of the fundamental and its harmonics. A sine of amplitude h has power h²/2, which
    // here sums to 1.18, so the scale comes to about 0.92.
    constexpr double kHarmonics[] = {1.0, 0.5, 0.8, 0.25, 0.5, 0.15, 0.3, 0.1, 0.15, 0.05, 0.1};
    double power = 0.0;
    for (double h : kHarmonics)
        power += h * h / 2.0;
    const double scale = 1.0 / std::sqrt(power);
    std::vector<float> samples(static_cast<std::size_t>(duration_s * sampleRate_Hz));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate_Hz;
        double value = 0.0;
        for (int n = 1; n <= static_cast<int>(std::size(kHarmonics)); ++n)
            value += kHarmonics[n - 1] * std::sin(2.0 * std::numbers::pi * n * mains_Hz * t + 0.7 * n);
        samples[i] = static_cast<float>(scale * value);
    }
    return samples;
}

std::vector<float> vibrato(const std::vector<float>& samples, double sampleRate_Hz, double speed_Hz,
                           double depth_cents)
{
    // A delay d(t) changes the pitch by the factor 1 - d'(t); a sine of amplitude D gives a
    // swing of D 2 pi speed either way.
    const double swing = std::pow(2.0, depth_cents / 1200.0) - 1.0;
    // `speed_Hz` must not be zero. For 20 cents at 5 Hz and 48 kHz this is about 17.8 samples, so
    // the delay below runs between 0 and 35.5 samples.
    const double depth_samples = swing / (2.0 * std::numbers::pi * speed_Hz) * sampleRate_Hz;
    std::vector<float> out(samples.size(), 0.0f);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate_Hz;
        const double read =
            static_cast<double>(i) - depth_samples * (1.0 - std::cos(2.0 * std::numbers::pi * speed_Hz * t));
        // The delay reaches back before the first sample here; the output stays silent.
        if (read < 0.0)
            continue;
        // The delay is never negative, so `at` stays within the input; only its neighbour can lie
        // past the end, and that counts as zero.
        const auto at = static_cast<std::size_t>(read);
        const double frac = read - static_cast<double>(at);
        const float next = at + 1 < samples.size() ? samples[at + 1] : 0.0f;
        out[i] = static_cast<float>((1.0 - frac) * samples[at] + frac * next);
    }
    return out;
}

} // namespace pluck

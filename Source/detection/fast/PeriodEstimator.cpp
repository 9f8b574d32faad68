#include "detection/fast/PeriodEstimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace detection {

namespace {

constexpr float kQuarterTone = 1.0293022f;

std::uint32_t exponentAtLeast(std::size_t count)
{
    std::uint32_t exponent = 1;
    while ((std::size_t{1} << exponent) < count) {
        ++exponent;
    }
    return exponent;
}

} // namespace

PeriodEstimator::PeriodEstimator(float sampleRate_Hz, float lowest_Hz, float highest_Hz,
                                 std::size_t maxWindow, float peakShare)
    : sampleRate_Hz_(sampleRate_Hz), peakShare_(peakShare),
      shortestLag_(std::max<std::size_t>(2, static_cast<std::size_t>(sampleRate_Hz / highest_Hz))),
      longestLag_(static_cast<std::size_t>(std::ceil(sampleRate_Hz / lowest_Hz))), maxWindow_(maxWindow),
      fft_(exponentAtLeast(maxWindow + longestLag_ + 2)), padded_(fft_.size()), power_(fft_.binCount()),
      kept_(fft_.binCount()), plainPower_(fft_.binCount()), powerAboveNoise_(fft_.binCount()),
      nsdf_(longestLag_ + 2, 0.0f)
{
}

// The power spectrum of the window under a Hann taper, whose low leakage lets a weak partial
// between two strong ones show.
void PeriodEstimator::measureHarmonics(std::span<const float> window)
{
    const float length = static_cast<float>(window.size());
    for (std::size_t i = 0; i < window.size(); ++i) {
        const float taper =
            0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / length);
        padded_[i] = window[i] * taper;
    }
    std::fill(padded_.begin() + static_cast<std::ptrdiff_t>(window.size()), padded_.end(), 0.0f);
    fft_.forwardReal(padded_.data());
    const auto bins = fft_.spectrum();
    for (std::size_t k = 0; k < bins.size(); ++k) {
        power_[k] = std::norm(bins[k]);
    }
}

// r(lag) for every lag by the Wiener-Khinchin route: the spectrum's power, transformed again
// (it is real and even, so the forward transform serves as the inverse). The window is padded
// with zeros past its length plus the longest lag, so no lag measured wraps around. Keeps each
// bin's power and what of it stood above the noise.
void PeriodEstimator::autocorrelate(std::span<const float> window, std::span<const float> noisePower,
                                    std::span<const float> binWeight)
{
    std::copy(window.begin(), window.end(), padded_.begin());
    std::fill(padded_.begin() + static_cast<std::ptrdiff_t>(window.size()), padded_.end(), 0.0f);
    fft_.forwardReal(padded_.data());
    const auto bins = fft_.spectrum();
    const std::size_t size = padded_.size();
    for (std::size_t k = 0; k < bins.size(); ++k) {
        const float noise = k < noisePower.size() ? noisePower[k] : 0.0f;
        plainPower_[k] = std::norm(bins[k]);
        powerAboveNoise_[k] = std::max(0.0f, plainPower_[k] - noise);
        padded_[k] = powerAboveNoise_[k] * (k < binWeight.size() ? binWeight[k] : 1.0f);
    }
    for (std::size_t k = bins.size(); k < size; ++k) {
        padded_[k] = padded_[size - k];
    }
    fft_.forwardReal(padded_.data());
}

// The share of the power from a quarter tone below a pitch up that stood above the noise: no
// partial of the note lies lower, so noise there (pink noise's most of all) does not count.
float PeriodEstimator::shareAboveNoiseFrom(float frequency_Hz) const
{
    const auto first = static_cast<std::size_t>(frequency_Hz / kQuarterTone / binWidth_Hz());
    double plain = 0.0;
    double above = 0.0;
    for (std::size_t k = first; k < plainPower_.size(); ++k) {
        plain += plainPower_[k];
        above += powerAboveNoise_[k];
    }
    return plain > 0.0 ? static_cast<float>(above / plain) : 0.0f;
}

PeriodEstimator::Estimate PeriodEstimator::estimate(std::span<const float> window,
                                                    std::span<const float> noisePower,
                                                    std::span<const float> binWeight)
{
    window = window.first(std::min(window.size(), maxWindow_));
    measuredLags_ = std::min(longestLag_ + 2, window.size() / 2);
    if (measuredLags_ <= shortestLag_ + 1) {
        return {};
    }
    measureHarmonics(window);
    autocorrelate(window, noisePower, binWeight);
    const auto correlation = fft_.spectrum();
    const float scale = 1.0f / static_cast<float>(padded_.size());

    // m(lag): the energy of the two overlapping parts, shrinking as the lag grows.
    double energy = 0.0;
    for (const float sample : window) {
        energy += static_cast<double>(sample) * sample;
    }
    // What taking off the noise and weighting the bins did to r(0) they did to m as well.
    const double powerShare =
        energy > 0.0 ? std::max(0.0, static_cast<double>(correlation[0].real() * scale) / energy) : 0.0;
    double m = 2.0 * energy;
    for (std::size_t lag = 0; lag < measuredLags_; ++lag) {
        if (lag > 0) {
            const float head = window[lag - 1];
            const float tail = window[window.size() - lag];
            m -= static_cast<double>(head) * head + static_cast<double>(tail) * tail;
        }
        nsdf_[lag] = m > 0.0 && powerShare > 0.0
                         ? static_cast<float>(2.0 * correlation[lag].real() * scale / (m * powerShare))
                         : 0.0f;
    }

    // Key maxima: the highest point of each positive stretch after the first negative crossing.
    float highest = 0.0f;
    std::size_t lag = 1;
    while (lag < measuredLags_ && nsdf_[lag] > 0.0f) {
        ++lag;
    }
    struct Peak {
        std::size_t lag;
        float value;
    };
    Peak peaks[64];
    std::size_t peakCount = 0;
    while (lag < measuredLags_ && peakCount < std::size(peaks)) {
        while (lag < measuredLags_ && nsdf_[lag] <= 0.0f) {
            ++lag;
        }
        Peak best{0, 0.0f};
        while (lag < measuredLags_ && nsdf_[lag] > 0.0f) {
            if (nsdf_[lag] > best.value && lag >= shortestLag_ && lag + 1 < measuredLags_) {
                best = {lag, nsdf_[lag]};
            }
            ++lag;
        }
        if (best.lag != 0) {
            peaks[peakCount++] = best;
            highest = std::max(highest, best.value);
        }
    }
    for (std::size_t i = 0; i < peakCount; ++i) {
        if (peaks[i].value >= peakShare_ * highest) {
            const std::size_t at = peaks[i].lag;
            const float left = nsdf_[at - 1];
            const float middle = nsdf_[at];
            const float right = nsdf_[at + 1];
            const float curvature = left - 2.0f * middle + right;
            const float shift = curvature < 0.0f ? 0.5f * (left - right) / curvature : 0.0f;
            const float period = static_cast<float>(at) + shift;
            const float frequency_Hz = sampleRate_Hz_ / period;
            return {frequency_Hz, middle - 0.25f * (left - right) * shift, shareAboveNoiseFrom(frequency_Hz)};
        }
    }
    return {};
}

float PeriodEstimator::nsdfAt(float lag) const
{
    const auto below = static_cast<std::size_t>(lag);
    if (lag < 0.0f || below + 1 >= measuredLags_) {
        return 0.0f;
    }
    const float share = lag - static_cast<float>(below);
    return nsdf_[below] + share * (nsdf_[below + 1] - nsdf_[below]);
}

float PeriodEstimator::powerNear(float frequency_Hz) const
{
    return largestNear(power_, binWidth_Hz(), frequency_Hz);
}

void PeriodEstimator::keepSpectrum(bool any)
{
    if (any) {
        std::copy(power_.begin(), power_.end(), kept_.begin());
    } else {
        std::fill(kept_.begin(), kept_.end(), 0.0f);
    }
}

float PeriodEstimator::keptPowerNear(float frequency_Hz) const
{
    return largestNear(kept_, binWidth_Hz(), frequency_Hz);
}

float PeriodEstimator::largestNear(std::span<const float> power, float binWidth_Hz, float frequency_Hz)
{
    const auto from = static_cast<std::size_t>(frequency_Hz / kQuarterTone / binWidth_Hz);
    const auto to =
        std::min(power.size() - 1, static_cast<std::size_t>(frequency_Hz * kQuarterTone / binWidth_Hz) + 1);
    float best = 0.0f;
    for (std::size_t k = from; k <= to && k < power.size(); ++k) {
        best = std::max(best, power[k]);
    }
    return best;
}

} // namespace detection

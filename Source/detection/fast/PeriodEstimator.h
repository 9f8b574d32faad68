#pragma once

#include "detection/common/FftPlan.h"

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace detection {

// The fundamental of a short stretch of a note from a few of its periods: McLeod's normalised
// square difference (NSDF), computed through an autocorrelation by FFT.
class PeriodEstimator {
public:
    struct Estimate {
        float frequency_Hz = 0.0f;
        // The NSDF at the chosen period: 1 for a perfectly periodic stretch, near 0 for noise.
        float clarity = 0.0f;
        // The share of the window's power above the noise taken off, from a quarter tone below
        // the pitch up (1 without noise).
        float aboveNoise = 1.0f;
    };

    // Periods of lowest_Hz to highest_Hz; windows of up to maxWindow samples. The first NSDF peak
    // within peakShare of the highest is the period (McLeod's constant).
    PeriodEstimator(float sampleRate_Hz, float lowest_Hz, float highest_Hz, std::size_t maxWindow,
                    float peakShare);

    // Nothing found gives frequency 0. The window must hold at least 2 * longestLag() samples
    // for every period in the range to be measured. A known noise power per bin of the window's
    // plain spectrum (bin k at k * binWidth_Hz(), binCount() of them) is taken off first, and
    // each bin's power left is then scaled by its binWeight (1 for none given).
    Estimate estimate(std::span<const float> window, std::span<const float> noisePower = {},
                      std::span<const float> binWeight = {});
    float binWidth_Hz() const { return sampleRate_Hz_ / static_cast<float>(padded_.size()); }
    std::size_t binCount() const { return power_.size(); }

    std::size_t longestLag() const { return longestLag_; }
    std::size_t maxWindow() const { return maxWindow_; }
    // NSDF value at a lag of the last estimate (0 outside the lags measured).
    float nsdfAt(float lag) const;
    // Power of the last window's spectrum near a frequency (the largest bin within a quarter
    // tone), for checks against the harmonic pattern.
    float powerNear(float frequency_Hz) const;
    // Keeps the last window's spectrum (or none at all) to be asked later, as keptPowerNear.
    void keepSpectrum(bool any);
    float keptPowerNear(float frequency_Hz) const;

private:
    void measureHarmonics(std::span<const float> window);
    static float largestNear(std::span<const float> power, float binWidth_Hz, float frequency_Hz);
    void autocorrelate(std::span<const float> window, std::span<const float> noisePower,
                       std::span<const float> binWeight);
    float shareAboveNoiseFrom(float frequency_Hz) const;

    float sampleRate_Hz_;
    float peakShare_;
    std::size_t shortestLag_;
    std::size_t longestLag_;
    std::size_t maxWindow_;
    std::size_t measuredLags_ = 0;
    FftPlan fft_;
    std::vector<float> padded_;
    std::vector<float> power_;
    std::vector<float> kept_;
    // The plain spectrum of the last window, and what of it stood above the noise.
    std::vector<float> plainPower_;
    std::vector<float> powerAboveNoise_;
    std::vector<float> nsdf_;
};

} // namespace detection

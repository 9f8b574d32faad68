#include "detection/standard/OnsetDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace detection {

namespace {

// Large enough that the first frame after a (re)start never counts as a rise.
constexpr float kInitialMagnitude = 100000.0f;
// The input's peak falls this fast, so a soft pluck is heard once a loud one has rung out.
constexpr float kPeakFall_dB_per_s = 10.0f;
// The floor lies this many times above the input's mean noise magnitude: a bin of steady noise
// (Rayleigh) reaches it in 4 % of frames, too seldom and too scattered to add up to an onset.
// At 1.5 (17 %) noise alone began to start collections that named wrong notes; at 3 soft
// plucks in noise went unheard.
constexpr float kNoiseMultiple = 2.0f;
// The noise follows a louder input this fast; a quieter one at once.
constexpr float kNoiseRise_dB_per_s = 6.0f;
// The floor of digital silence: a partial near -150 dBFS, below a 24-bit converter's least
// step, so that it never hides a real note however quiet.
constexpr float kAbsoluteFloor = 1e-8f;

float perHop(float dB_per_s, float hop, float sampleRate_Hz)
{
    return std::pow(10.0f, dB_per_s * hop / sampleRate_Hz / 20.0f);
}

} // namespace

OnsetDetector::OnsetDetector(float sampleRate_Hz, std::uint32_t frameExponent,
                             std::uint32_t overlapDenominator, float amplitudeAcceptanceThreshold,
                             float adaptiveThresholdOffset, std::uint64_t smoothingWindowSize,
                             float pastMklMeanUpdateRate)
    : amplitudeFloor_(amplitudeAcceptanceThreshold), thresholdOffset_(adaptiveThresholdOffset),
      windowSize_(std::max<std::uint64_t>(smoothingWindowSize, 1)), pastMeanRate_(pastMklMeanUpdateRate),
      fft_(frameExponent), sampleFrame_(frameExponent, overlapDenominator),
      peakFallPerHop_(1.0f /
                      perHop(kPeakFall_dB_per_s, static_cast<float>(sampleFrame_.hop()), sampleRate_Hz)),
      noiseRisePerHop_(perHop(kNoiseRise_dB_per_s, static_cast<float>(sampleFrame_.hop()), sampleRate_Hz)),
      halfLength_(sampleFrame_.length() / 2),
      previousMagnitudes_(2 * sampleFrame_.length(), kInitialMagnitude),
      currentMagnitudes_(2 * sampleFrame_.length(), kInitialMagnitude), window_(sampleFrame_.length()),
      history_(windowSize_, 0.0f)
{
    const auto last = static_cast<double>(sampleFrame_.length() - 1);
    for (std::size_t i = 0; i < window_.size(); ++i)
        window_[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / last));
}

float OnsetDetector::mklValue()
{
    const std::uint32_t length = sampleFrame_.length();
    const float* samples = sampleFrame_.samples();
    for (std::uint32_t i = 0; i < length; ++i)
        currentMagnitudes_[i] = samples[i] * window_[i];
    fft_.forwardReal(currentMagnitudes_.data());
    const auto bins = fft_.spectrum();
    for (std::size_t k = 0; k < bins.size(); ++k)
        currentMagnitudes_[k] = std::sqrt(bins[k].real() * bins[k].real() + bins[k].imag() * bins[k].imag());
    const float scale = 1.0f / static_cast<float>(halfLength_);
    for (std::uint32_t i = 0; i < length; ++i)
        currentMagnitudes_[i] *= scale;
    followLevel();

    float mkl = 0.0f;
    for (std::uint32_t k = 0; k < halfLength_; ++k) {
        const float rise =
            std::log2(std::max(floor_, currentMagnitudes_[k]) / std::max(floor_, previousMagnitudes_[k]));
        mkl += std::max(0.0f, rise);
    }
    return mkl;
}

// The configured floor scaled by the input's recent peak against the reference, but never below
// a few times the input's own noise: the flux of a pluck is the same at any input level.
void OnsetDetector::followLevel()
{
    float loudest = 0.0f;
    float sum = 0.0f;
    for (std::uint32_t k = 0; k < halfLength_; ++k) {
        loudest = std::max(loudest, currentMagnitudes_[k]);
        sum += currentMagnitudes_[k];
    }
    const float mean = sum / static_cast<float>(halfLength_);
    inputPeak_ = levelKnown_ ? std::max(loudest, inputPeak_ * peakFallPerHop_) : loudest;
    noiseLevel_ =
        levelKnown_ ? std::min(mean, std::max(noiseLevel_, kAbsoluteFloor) * noiseRisePerHop_) : mean;
    levelKnown_ = true;
    floor_ = std::max(
        {kAbsoluteFloor, amplitudeFloor_ * inputPeak_ / kReferencePeak, kNoiseMultiple * noiseLevel_});
}

bool OnsetDetector::process()
{
    if (!sampleFrame_.isFull())
        throw std::underflow_error("Current frame has not been completely filled with samples");

    const float mkl = mklValue();
    std::swap(previousMagnitudes_, currentMagnitudes_);
    sampleFrame_.advance();

    history_[historyIndex_] = mkl;
    historyIndex_ = (historyIndex_ + 1) % windowSize_;
    if (storedValues_ < windowSize_)
        ++storedValues_;
    float sum = 0.0f;
    for (std::uint64_t i = 0; i < storedValues_; ++i)
        sum += history_[i];
    smoothed_ = sum / static_cast<float>(storedValues_);

    if (storedValues_ < windowSize_) {
        meanOfPast_ = smoothed_;
        return false;
    }
    const float threshold = meanOfPast_ + thresholdOffset_;
    const bool above = smoothed_ > threshold;
    const bool onset = above && !aboveThreshold_;
    aboveThreshold_ = above;
    meanOfPast_ += pastMeanRate_ * (smoothed_ - meanOfPast_);
    return onset;
}

void OnsetDetector::reset()
{
    std::fill(previousMagnitudes_.begin(), previousMagnitudes_.end(), kInitialMagnitude);
    std::fill(currentMagnitudes_.begin(), currentMagnitudes_.end(), kInitialMagnitude);
    sampleFrame_.clear();
    std::fill(history_.begin(), history_.end(), 0.0f);
    historyIndex_ = 0;
    storedValues_ = 0;
    smoothed_ = 0.0f;
    meanOfPast_ = 0.0f;
    aboveThreshold_ = false;
    inputPeak_ = noiseLevel_ = floor_ = 0.0f;
    levelKnown_ = false;
}

} // namespace detection

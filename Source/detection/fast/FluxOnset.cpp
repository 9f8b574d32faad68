#include "detection/fast/FluxOnset.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace detection {

namespace {

std::uint32_t exponentFor(float sampleRate_Hz, float frame_s)
{
    const double ideal = std::log2(static_cast<double>(sampleRate_Hz) * frame_s);
    return static_cast<std::uint32_t>(std::clamp(std::lround(ideal), 8L, 14L));
}

// The running median covers this much of the recent past.
std::size_t medianSpan(std::size_t hop, float sampleRate_Hz, float span_s)
{
    return static_cast<std::size_t>(span_s * sampleRate_Hz / static_cast<float>(hop)) | 1U;
}

} // namespace

FluxOnset::FluxOnset(float sampleRate_Hz, const FastDetectionTuning& tuning)
    : tuning_(tuning), fft_(exponentFor(sampleRate_Hz, tuning.onsetFrame_s)), window_(fft_.size()),
      windowed_(fft_.size()), oneHop_(medianSpan(hop(), sampleRate_Hz, tuning.onsetMedianSpan_s),
                                      tuning.onsetMedianFactor, tuning.onsetThresholdOffset),
      wholeFrame_(medianSpan(hop(), sampleRate_Hz, tuning.onsetMedianSpan_s), tuning.onsetMedianFactor,
                  tuning.onsetThresholdOffset)
{
    const std::size_t length = window_.size();
    float sum = 0.0f;
    float squares = 0.0f;
    for (std::size_t i = 0; i < length; ++i) {
        window_[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) /
                                            static_cast<float>(length));
        sum += window_[i];
        squares += window_[i] * window_[i];
    }
    magnitudeScale_ = 2.0f / sum;
    // A noise bin's magnitude is Rayleigh distributed: its mean power is 4 / pi times its mean
    // magnitude squared.
    noisePowerScale_ = 4.0f / std::numbers::pi_v<float> / (magnitudeScale_ * magnitudeScale_ * squares);
    binWidth_Hz_ = sampleRate_Hz / static_cast<float>(length);
    firstBin_ = static_cast<std::size_t>(tuning_.onsetLowestBin_Hz / binWidth_Hz_);
    endBin_ = std::min<std::size_t>(length / 2,
                                    static_cast<std::size_t>(tuning_.onsetHighestBin_Hz / binWidth_Hz_) + 1);
    const float hop_s = static_cast<float>(hop()) / sampleRate_Hz;
    floorRisePerHop_ = std::pow(10.0f, tuning_.onsetFloorRise_dB_per_s * hop_s / 20.0f);
    peakFallPerHop_ = std::pow(10.0f, -tuning_.onsetPeakFall_dB_per_s * hop_s / 20.0f);
    magnitudes_.assign(endBin_, 0.0f);
    compressed_.assign(endBin_, 0.0f);
    past_.assign(kHopsPerFrame, std::vector<float>(endBin_, 0.0f));
    smoothed_.assign(endBin_, 0.0f);
    binFloor_.assign(endBin_, 0.0f);
    smoothingPerHop_ = std::min(1.0f, hop_s / tuning_.onsetSmoothing_s);
    refractoryFrames_ = static_cast<std::size_t>(tuning_.onsetRefractory_s / hop_s);
}

void FluxOnset::reset()
{
    for (std::vector<float>& frame : past_) {
        std::fill(frame.begin(), frame.end(), 0.0f);
    }
    pastIndex_ = 0;
    std::fill(smoothed_.begin(), smoothed_.end(), 0.0f);
    std::fill(binFloor_.begin(), binFloor_.end(), 0.0f);
    oneHop_.reset();
    wholeFrame_.reset();
    frames_ = 0;
    levels_.fill(0.0f);
    levelIndex_ = 0;
    framesSinceOnset_ = 0;
    onsetPeak_ = 0.0f;
    soonAfterRise_ = false;
    noiseFloor_ = spectralFloor_ = recentPeak_ = 0.0f;
}

bool FluxOnset::process(std::span<const float> frame)
{
    float energy = 0.0f;
    for (std::size_t i = 0; i < window_.size(); ++i) {
        windowed_[i] = frame[i] * window_[i];
        energy += frame[i] * frame[i];
    }
    const float rms = std::sqrt(energy / static_cast<float>(window_.size()));
    fft_.forwardReal(windowed_.data());
    const auto bins = fft_.spectrum();
    float level = 0.0f;
    for (std::size_t k = firstBin_; k < endBin_; ++k) {
        magnitudes_[k] = std::abs(bins[k]) * magnitudeScale_;
        level += magnitudes_[k];
    }
    level /= static_cast<float>(endBin_ - firstBin_);
    withoutBinNoise();
    spectralFloor_ = frames_ == 0 ? level : std::min(level, spectralFloor_ * floorRisePerHop_);
    noiseFloor_ = frames_ == 0 ? rms : std::min(rms, noiseFloor_ * floorRisePerHop_);

    recentPeak_ = std::max(level, recentPeak_ * peakFallPerHop_);
    const float reference =
        std::max({tuning_.onsetAbsoluteFloor_amplitude, tuning_.onsetFloorMultiple_amplitude * spectralFloor_,
                  tuning_.onsetBelowPeak_amplitude * recentPeak_});
    const std::vector<float>& hopBefore = past_[(pastIndex_ + kHopsPerFrame - 1) % kHopsPerFrame];
    const std::vector<float>& frameBefore = past_[pastIndex_];
    for (std::size_t k = firstBin_; k < endBin_; ++k) {
        compressed_[k] = std::log1p(magnitudes_[k] / reference);
    }
    const bool first = frames_ == 0;
    const bool sharp = oneHop_.peaked(first ? 0.0f : flux(hopBefore, reference));
    const bool wide = wholeFrame_.peaked(frames_ < kHopsPerFrame ? 0.0f : flux(frameBefore, reference));
    past_[pastIndex_].swap(magnitudes_);
    pastIndex_ = (pastIndex_ + 1) % kHopsPerFrame;
    ++frames_;

    // A peak after the last onset's refractory time is an onset; so is a sharp peak that rose
    // higher than that onset's (a pluck right after the click of a damped string).
    ++framesSinceOnset_;
    const bool afterRefractory = framesSinceOnset_ > refractoryFrames_;
    const bool onset =
        (sharp && (afterRefractory || oneHop_.peak() > onsetPeak_)) || (wide && afterRefractory);
    if (onset) {
        wideOnset_ = !sharp;
        // Only a pluck's second peak belongs to it: a peak soon after an onset that did not rise
        // (a ringing note's release or change of colour) may be the same string plucked again.
        soonAfterRise_ = !afterRefractory && rose_;
        framesSinceOnset_ = 0;
        onsetPeak_ = sharp ? oneHop_.peak() : 0.0f;
        rose_ = louderThanBefore();
    }
    levels_[levelIndex_] = rms;
    levelIndex_ = (levelIndex_ + 1) % levels_.size();
    return onset;
}

// Each bin's magnitude less its steady noise; the noise follows the smoothed magnitude down at
// once and up slowly, like the level's floor.
void FluxOnset::withoutBinNoise()
{
    for (std::size_t k = firstBin_; k < endBin_; ++k) {
        const float magnitude = magnitudes_[k];
        smoothed_[k] =
            frames_ == 0 ? magnitude : smoothed_[k] + smoothingPerHop_ * (magnitude - smoothed_[k]);
        binFloor_[k] = frames_ == 0 ? smoothed_[k] : std::min(smoothed_[k], binFloor_[k] * floorRisePerHop_);
        magnitudes_[k] = std::max(0.0f, magnitude - tuning_.onsetBinNoiseMultiple_amplitude * binFloor_[k]);
    }
}

float FluxOnset::noisePowerNear(float frequency_Hz) const
{
    const auto bin = std::clamp(static_cast<std::size_t>(std::lround(frequency_Hz / binWidth_Hz_)), firstBin_,
                                endBin_ - 1);
    return noisePowerScale_ * binFloor_[bin] * binFloor_[bin];
}

// The peak frame (the newest level) against the quietest of the four frames before it, the
// last one that holds none of the peak frame's samples included.
bool FluxOnset::louderThanBefore() const
{
    const auto level = [this](std::size_t back) {
        return levels_[(levelIndex_ + levels_.size() - back) % levels_.size()];
    };
    float quietest = level(2);
    for (std::size_t back = 3; back <= 5; ++back) {
        quietest = std::min(quietest, level(back));
    }
    return level(1) > tuning_.onsetLevelRise_amplitude * quietest;
}

// The mean rise of the compressed spectrum since an earlier frame (compressed against the
// same reference: the newest frame's already is, in compressed_).
float FluxOnset::flux(const std::vector<float>& earlier, float reference) const
{
    float sum = 0.0f;
    for (std::size_t k = firstBin_; k < endBin_; ++k) {
        sum += std::max(0.0f, compressed_[k] - std::log1p(earlier[k] / reference));
    }
    return sum / static_cast<float>(endBin_ - firstBin_);
}

} // namespace detection

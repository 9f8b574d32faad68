#include "detection/PitchTracker.h"

#include "detection/common/CleanSample.h"

#include <algorithm>
#include <cmath>

namespace detection {

namespace {

constexpr float kQuarterTone_octaves = 1.0f / 24.0f;

std::size_t windowFor(float sampleRate_Hz, const PitchTrackerSettings& settings)
{
    const auto wanted = static_cast<std::size_t>(sampleRate_Hz * settings.window_ms / 1000.0f);
    // Two of the longest period at least, or the lowest notes are not measured at all.
    const auto needed = static_cast<std::size_t>(2.0f * std::ceil(sampleRate_Hz / settings.lowest_Hz)) + 2;
    return std::max(wanted, needed);
}

} // namespace

TunedNote tunedNoteOf(float frequency_Hz, float a4_Hz)
{
    const double semitones = 69.0 + 12.0 * std::log2(static_cast<double>(frequency_Hz) / a4_Hz);
    const auto midi = static_cast<std::int32_t>(std::lround(semitones));
    return {midi, static_cast<float>(100.0 * (semitones - midi))};
}

PitchTracker::PitchTracker(float sampleRate_Hz, const PitchTrackerSettings& settings)
    : settings_(settings), sampleRate_Hz_(sampleRate_Hz),
      estimator_(sampleRate_Hz, settings.lowest_Hz, settings.highest_Hz, windowFor(sampleRate_Hz, settings),
                 settings.peakShare),
      window_(windowFor(sampleRate_Hz, settings), 0.0f)
{
}

void PitchTracker::push(std::span<const float> samples)
{
    const std::size_t size = window_.size();
    if (samples.size() >= size) {
        samples = samples.last(size);
    }
    const std::size_t count = samples.size();
    std::shift_left(window_.begin(), window_.end(), static_cast<std::ptrdiff_t>(count));
    std::transform(samples.begin(), samples.end(), window_.end() - static_cast<std::ptrdiff_t>(count),
                   cleanSample);
    filled_ = std::min(size, filled_ + count);
    steadySamples_ += count;
}

void PitchTracker::clear()
{
    std::fill(window_.begin(), window_.end(), 0.0f);
    filled_ = 0;
    last_Hz_ = 0.0f;
    steadySamples_ = 0;
}

PitchTracker::Reading PitchTracker::measure()
{
    if (filled_ < window_.size()) {
        return {};
    }
    const auto [low, high] = std::minmax_element(window_.begin(), window_.end());
    const float peak = std::max(std::fabs(*low), std::fabs(*high));
    const PeriodEstimator::Estimate estimate =
        peak < settings_.quietestPeak ? PeriodEstimator::Estimate{} : estimator_.estimate(window_);
    if (estimate.frequency_Hz <= 0.0f || estimate.clarity < settings_.clearest) {
        last_Hz_ = 0.0f;
        steadySamples_ = 0;
        return {0.0f, estimate.clarity, peak};
    }
    float frequency_Hz = estimate.frequency_Hz;
    const auto steadyFor = static_cast<std::size_t>(settings_.steadyFor_s * sampleRate_Hz_);
    if (last_Hz_ > 0.0f && steadySamples_ >= steadyFor && peak < lastPeak_ * settings_.newPluckRise &&
        std::fabs(std::log2(frequency_Hz / (2.0f * last_Hz_))) < kQuarterTone_octaves) {
        frequency_Hz *= 0.5f;
    }
    if (last_Hz_ <= 0.0f || std::fabs(std::log2(frequency_Hz / last_Hz_)) >= kQuarterTone_octaves) {
        steadySamples_ = 0;
    }
    last_Hz_ = frequency_Hz;
    lastPeak_ = peak;
    return {frequency_Hz, estimate.clarity, peak};
}

} // namespace detection

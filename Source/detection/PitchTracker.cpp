/*
 * Measures the pitch of a ringing note from a sliding history of samples. push() appends cleaned
 * samples, and measure() estimates the newest window, rejects quiet or unclear input and corrects
 * a jump to the octave above. The result then passes through onFundamental(), which shifts it by
 * the averaged offset of the low-passed first partial. The last frequency, its peak and the sample
 * counters link one reading to the next, so the outcome depends on earlier calls until clear().
 */
#include "detection/PitchTracker.h"

#include "detection/common/CleanSample.h"

#include <algorithm>
#include <cmath>

namespace detection {

namespace {

constexpr float kQuarterTone_octaves = 1.0f / 24.0f;
// Enough readings of the first partial's offset for its whole span at 64-sample blocks, 48 kHz.
constexpr std::size_t kOffsetReadings = 128;

std::size_t windowFor(float sampleRate_Hz, const PitchTrackerSettings& settings)
{
    // At 48 kHz with the default settings this is 2016 samples, against 2 * 686 + 2 = 1374 needed
    // for 70 Hz, so the wanted length wins.
    const auto wanted = static_cast<std::size_t>(sampleRate_Hz * settings.window_ms / 1000.0f);
    // Two of the longest period at least, or the lowest notes are not measured at all.
    const auto needed = static_cast<std::size_t>(2.0f * std::ceil(sampleRate_Hz / settings.lowest_Hz)) + 2;
    return std::max(wanted, needed);
}

std::size_t historyFor(float sampleRate_Hz, const PitchTrackerSettings& settings)
{
    // Sized for the lowest note, whose periods are longest: 4 * 48000 / 70 rounds up to 2743
    // samples at 48 kHz.
    const auto leadIn = static_cast<std::size_t>(
        std::ceil(settings.filterLeadIn_periods * sampleRate_Hz / settings.lowest_Hz));
    return windowFor(sampleRate_Hz, settings) + leadIn;
}

} // namespace

TunedNote tunedNoteOf(float frequency_Hz, float a4_Hz)
{
    // For example, 445 Hz against 440 Hz gives about 69.196, which is MIDI 69 and +19.6 cents.
    const double semitones = 69.0 + 12.0 * std::log2(static_cast<double>(frequency_Hz) / a4_Hz);
    const auto midi = static_cast<std::int32_t>(std::lround(semitones));
    return {midi, static_cast<float>(100.0 * (semitones - midi))};
}

PitchTracker::PitchTracker(float sampleRate_Hz, const PitchTrackerSettings& settings)
    : settings_(settings), sampleRate_Hz_(sampleRate_Hz), windowSize_(windowFor(sampleRate_Hz, settings)),
      estimator_(sampleRate_Hz, settings.lowest_Hz, settings.highest_Hz, windowSize_, settings.peakShare),
      fundamentalEstimator_(sampleRate_Hz, settings.lowest_Hz, settings.highest_Hz, windowSize_,
                            settings.peakShare),
      filter_(sampleRate_Hz), history_(historyFor(sampleRate_Hz, settings), 0.0f), filtered_(history_.size()),
      fundamentalOffset_(
          static_cast<std::size_t>(settings.fundamentalOffsetSpan_ms * sampleRate_Hz / 1000.0f),
          kOffsetReadings)
{
}

void PitchTracker::push(std::span<const float> samples)
{
    const std::size_t size = history_.size();
    // A block longer than the history would be overwritten by its own end, so just its newest part
    // is taken; this also keeps count within the buffer for the shift below.
    if (samples.size() >= size) {
        samples = samples.last(size);
    }
    const std::size_t count = samples.size();
    std::shift_left(history_.begin(), history_.end(), static_cast<std::ptrdiff_t>(count));
    std::transform(samples.begin(), samples.end(), history_.end() - static_cast<std::ptrdiff_t>(count),
                   cleanSample);
    filled_ = std::min(size, filled_ + count);
    steadySamples_ += count;
    sinceReading_ += count;
}

void PitchTracker::clear()
{
    std::fill(history_.begin(), history_.end(), 0.0f);
    filled_ = 0;
    // lastPeak_ can keep its old value, because it is read only while last_Hz_ is above 0, and the
    // two are set together.
    last_Hz_ = 0.0f;
    steadySamples_ = 0;
    sinceReading_ = 0;
    fundamentalOffset_.clear();
}

PitchTracker::Reading PitchTracker::measure()
{
    if (filled_ < windowSize_) {
        return {};
    }
    const std::span<const float> window = std::span<const float>(history_).last(windowSize_);
    const auto [low, high] = std::minmax_element(window.begin(), window.end());
    const float peak = std::max(std::fabs(*low), std::fabs(*high));
    const PeriodEstimator::Estimate estimate =
        peak < settings_.quietestPeak ? PeriodEstimator::Estimate{} : estimator_.estimate(window);
    if (estimate.frequency_Hz <= 0.0f || estimate.clarity < settings_.clearest) {
        last_Hz_ = 0.0f;
        steadySamples_ = 0;
        sinceReading_ = 0;
        return {0.0f, estimate.clarity, peak};
    }
    float frequency_Hz = estimate.frequency_Hz;
    const auto steadyFor = static_cast<std::size_t>(settings_.steadyFor_s * sampleRate_Hz_);
    // After 110 Hz held for 0.15 s (7200 samples at 48 kHz), a reading of 221 Hz without a marked
    // rise in peak is halved to 110.5 Hz. That value becomes last_Hz_, so following readings an
    // octave up are halved too.
    if (last_Hz_ > 0.0f && steadySamples_ >= steadyFor && peak < lastPeak_ * settings_.newPluckRise &&
        std::fabs(std::log2(frequency_Hz / (2.0f * last_Hz_))) < kQuarterTone_octaves) {
        frequency_Hz *= 0.5f;
    }
    // The comparison is with the previous reading, not the note's first one, so a slow bend or a
    // turned peg stays the same note.
    const bool newNote =
        last_Hz_ <= 0.0f || std::fabs(std::log2(frequency_Hz / last_Hz_)) >= kQuarterTone_octaves;
    if (newNote) {
        steadySamples_ = 0;
    }
    last_Hz_ = frequency_Hz;
    lastPeak_ = peak;
    const float shown_Hz = onFundamental(frequency_Hz, newNote);
    // Reset only after onFundamental(), which uses this count as the weight of the new offset.
    sinceReading_ = 0;
    return {shown_Hz, estimate.clarity, peak};
}

float PitchTracker::onFundamental(float frequency_Hz, bool newNote)
{
    if (newNote) {
        fundamentalOffset_.clear();
    }
    // At 110 Hz and 48 kHz the lead-in is 1746 samples. The cap keeps the span inside the history
    // when the note lies below the lowest expected frequency.
    const auto leadIn = std::min(
        history_.size() - windowSize_,
        static_cast<std::size_t>(std::ceil(settings_.filterLeadIn_periods * sampleRate_Hz_ / frequency_Hz)));
    const std::span<const float> source = std::span<const float>(history_).last(windowSize_ + leadIn);
    const std::span<float> filtered = std::span<float>(filtered_).first(source.size());
    filter_.lowPass(source, filtered, settings_.fundamentalCutoff * frequency_Hz);
    const PeriodEstimator::Estimate first = fundamentalEstimator_.estimate(filtered.last(windowSize_));
    // A whole octave stands for no estimate: it lies beyond the quarter tone allowed below, so it
    // can never count as clear.
    const float offset_octaves =
        first.frequency_Hz > 0.0f ? std::log2(first.frequency_Hz / frequency_Hz) : 1.0f;
    // Once that partial has rung as a sine, a stretch where it does not counts as no offset, so
    // the partial pulls the reading over only as it rings clearly, never with a jump as its
    // clarity wavers; the attack before does not hold its first clear offset back.
    const bool clear =
        first.clarity >= settings_.fundamentalClarity && std::fabs(offset_octaves) < kQuarterTone_octaves;
    if (clear || !fundamentalOffset_.empty()) {
        fundamentalOffset_.add(clear ? offset_octaves : 0.0f, sinceReading_);
    }
    // Offsets are in octaves, so they apply as a ratio: a mean of -0.005 lowers the reading by 6
    // cents.
    return frequency_Hz * std::exp2(fundamentalOffset_.mean());
}

} // namespace detection

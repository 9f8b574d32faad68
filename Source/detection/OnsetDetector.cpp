/*
 * Turns overlapping sample frames into a yes or no for a pluck. Each process() call takes one full
 * frame, sums how far its spectrum rose over the previous frame's, averages the latest sums and
 * compares that average with a slowly following mean. The caller refills the frame between calls.
 * The previous spectrum, the ring of sums and the mean carry over from call to call until reset().
 */
#include "detection/OnsetDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace detection {

namespace {

// Large enough that the first frame after a (re)start never counts as a rise.
constexpr float kInitialMagnitude = 100000.0f;

} // namespace

OnsetDetector::OnsetDetector(std::uint32_t frameExponent, std::uint32_t overlapDenominator,
                             float amplitudeAcceptanceThreshold, float adaptiveThresholdOffset,
                             std::uint64_t smoothingWindowSize, float pastMklMeanUpdateRate)
    : amplitudeFloor(amplitudeAcceptanceThreshold), thresholdOffset(adaptiveThresholdOffset),
      windowSize(std::max<std::uint64_t>(smoothingWindowSize, 1)), pastMeanRate(pastMklMeanUpdateRate),
      fft(frameExponent), sampleFrame(frameExponent, overlapDenominator),
      halfLength(sampleFrame.length() / 2), previousMagnitudes(2 * sampleFrame.length(), kInitialMagnitude),
      currentMagnitudes(2 * sampleFrame.length(), kInitialMagnitude), window(sampleFrame.length()),
      history(windowSize, 0.0f)
{
    const auto last = static_cast<double>(sampleFrame.length() - 1);
    for (std::size_t i = 0; i < window.size(); ++i)
        window[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / last));
}

float OnsetDetector::mklValue()
{
    const std::uint32_t length = sampleFrame.length();
    const float* samples = sampleFrame.samples();
    // The buffer holds the windowed input first and the magnitudes afterwards; this works because
    // the transform writes to the plan's own bins.
    for (std::uint32_t i = 0; i < length; ++i)
        currentMagnitudes[i] = samples[i] * window[i];
    fft.forwardReal(currentMagnitudes.data());
    const auto bins = fft.spectrum();
    for (std::size_t k = 0; k < bins.size(); ++k)
        currentMagnitudes[k] = std::sqrt(bins[k].real() * bins[k].real() + bins[k].imag() * bins[k].imag());
    const float scale = 1.0f / static_cast<float>(halfLength);
    for (std::uint32_t i = 0; i < length; ++i)
        currentMagnitudes[i] *= scale;

    float mkl = 0.0f;
    for (std::uint32_t k = 0; k < halfLength; ++k) {
        // Both sides are raised to the floor, so changes below it count as none. With a floor of
        // 1, going from 0.5 to 4 adds log2(4/1) = 2, while falling back gives -2, which the next
        // line turns into 0.
        const float rise = std::log2(std::max(amplitudeFloor, currentMagnitudes[k]) /
                                     std::max(amplitudeFloor, previousMagnitudes[k]));
        mkl += std::max(0.0f, rise);
    }
    return mkl;
}

bool OnsetDetector::process()
{
    if (!sampleFrame.isFull())
        throw std::underflow_error("Current frame has not been completely filled with samples");

    const float mkl = mklValue();
    std::swap(previousMagnitudes, currentMagnitudes);
    sampleFrame.advance();

    history[historyIndex] = mkl;
    historyIndex = (historyIndex + 1) % windowSize;
    if (storedValues < windowSize)
        ++storedValues;
    // Slots fill from index 0, so the first storedValues entries are the real ones; once the ring
    // is full, their order does not matter to the sum.
    float sum = 0.0f;
    for (std::uint64_t i = 0; i < storedValues; ++i)
        sum += history[i];
    smoothed = sum / static_cast<float>(storedValues);

    if (storedValues < windowSize) {
        meanOfPast = smoothed;
        return false;
    }
    // The threshold uses the mean from before this frame, so a pluck does not raise the bar it is
    // measured against.
    const float threshold = meanOfPast + thresholdOffset;
    const bool above = smoothed > threshold;
    // Only the step from below to above counts, so one long rise gives a single onset.
    const bool onset = above && !aboveThreshold;
    aboveThreshold = above;
    meanOfPast += pastMeanRate * (smoothed - meanOfPast);
    return onset;
}

void OnsetDetector::reset()
{
    std::fill(previousMagnitudes.begin(), previousMagnitudes.end(), kInitialMagnitude);
    std::fill(currentMagnitudes.begin(), currentMagnitudes.end(), kInitialMagnitude);
    sampleFrame.clear();
    std::fill(history.begin(), history.end(), 0.0f);
    historyIndex = 0;
    storedValues = 0;
    smoothed = 0.0f;
    meanOfPast = 0.0f;
    aboveThreshold = false;
}

} // namespace detection

#pragma once

#include "detection/FftPlan.h"
#include "detection/SampleFrame.h"

#include <cstdint>
#include <vector>

namespace detection {

// Marks plucks: modified Kullback-Leibler spectral flux between consecutive frames, smoothed by
// a moving average and compared with an adaptive threshold; an onset is the rising edge.
class OnsetDetector {
public:
    OnsetDetector(std::uint32_t frameExponent, std::uint32_t overlapDenominator,
                  float amplitudeAcceptanceThreshold, float adaptiveThresholdOffset,
                  std::uint64_t smoothingWindowSize, float pastMklMeanUpdateRate);

    SampleFrame& frame() { return sampleFrame; }
    const SampleFrame& frame() const { return sampleFrame; }

    // Analyses the full frame and advances it; true on an onset. Throws std::underflow_error
    // (changing nothing) when the frame is not full.
    bool process();
    void reset();

    std::uint64_t historyCount() const { return storedValues; }
    std::uint64_t smoothingWindow() const { return windowSize; }
    std::uint32_t hop() const { return sampleFrame.hop(); }
    float smoothedValue() const { return smoothed; }
    float pastMean() const { return meanOfPast; }

private:
    float mklValue();

    float amplitudeFloor;
    float thresholdOffset;
    std::uint64_t windowSize;
    float pastMeanRate;
    FftPlan fft;
    SampleFrame sampleFrame;
    std::uint32_t halfLength;
    std::vector<float> previousMagnitudes;
    std::vector<float> currentMagnitudes;
    std::vector<float> window;
    std::vector<float> history;
    std::uint64_t historyIndex = 0;
    std::uint64_t storedValues = 0;
    float smoothed = 0.0f;
    float meanOfPast = 0.0f;
    bool aboveThreshold = false;
};

} // namespace detection

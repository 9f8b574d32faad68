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

    SampleFrame& frame() { return sampleFrame_; }
    const SampleFrame& frame() const { return sampleFrame_; }

    // Analyses the full frame and advances it; true on an onset. Throws std::underflow_error
    // (changing nothing) when the frame is not full.
    bool process();
    void reset();

    std::uint64_t historyCount() const { return storedValues_; }
    std::uint64_t smoothingWindow() const { return windowSize_; }
    std::uint32_t hop() const { return sampleFrame_.hop(); }
    float smoothedValue() const { return smoothed_; }
    float pastMean() const { return meanOfPast_; }

private:
    float mklValue();

    float amplitudeFloor_;
    float thresholdOffset_;
    std::uint64_t windowSize_;
    float pastMeanRate_;
    FftPlan fft_;
    SampleFrame sampleFrame_;
    std::uint32_t halfLength_;
    std::vector<float> previousMagnitudes_;
    std::vector<float> currentMagnitudes_;
    std::vector<float> window_;
    std::vector<float> history_;
    std::uint64_t historyIndex_ = 0;
    std::uint64_t storedValues_ = 0;
    float smoothed_ = 0.0f;
    float meanOfPast_ = 0.0f;
    bool aboveThreshold_ = false;
};

} // namespace detection

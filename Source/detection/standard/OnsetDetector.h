#pragma once

#include "detection/common/FftPlan.h"
#include "detection/standard/SampleFrame.h"

#include <cstdint>
#include <vector>

namespace detection {

// Marks plucks: modified Kullback-Leibler spectral flux between consecutive frames, smoothed by
// a moving average and compared with an adaptive threshold; an onset is the rising edge. The
// magnitude floor follows the input's own level, so a quiet input is heard as a loud one is.
class OnsetDetector {
public:
    // The amplitude floor is for an input whose loudest partial has magnitude kReferencePeak;
    // the floor of another input is scaled by its own recent peak, and never lies below a few
    // times its noise.
    OnsetDetector(float sampleRate_Hz, std::uint32_t frameExponent, std::uint32_t overlapDenominator,
                  float amplitudeAcceptanceThreshold, float adaptiveThresholdOffset,
                  std::uint64_t smoothingWindowSize, float pastMklMeanUpdateRate);

    // A partial of amplitude 0.5 (a pluck peaking near -6 dBFS), for which the floor is tuned.
    static constexpr float kReferencePeak = 0.25f;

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
    // The floor the last frame's magnitudes were measured against.
    float magnitudeFloor() const { return floor_; }
    float pastMean() const { return meanOfPast_; }

private:
    float mklValue();
    void followLevel();

    float amplitudeFloor_;
    float thresholdOffset_;
    std::uint64_t windowSize_;
    float pastMeanRate_;
    FftPlan fft_;
    SampleFrame sampleFrame_;
    float peakFallPerHop_;
    float noiseRisePerHop_;
    std::uint32_t halfLength_;
    std::vector<float> previousMagnitudes_;
    std::vector<float> currentMagnitudes_;
    std::vector<float> window_;
    std::vector<float> history_;
    std::uint64_t historyIndex_ = 0;
    std::uint64_t storedValues_ = 0;
    float smoothed_ = 0.0f;
    // The loudest recent partial, falling slowly; the mean magnitude of the quietest recent
    // frame (the input's noise), rising slowly; the floor they give.
    float inputPeak_ = 0.0f;
    float noiseLevel_ = 0.0f;
    float floor_ = 0.0f;
    bool levelKnown_ = false;
    float meanOfPast_ = 0.0f;
    bool aboveThreshold_ = false;
};

} // namespace detection

#pragma once

#include "detection/fast/FastDetectionTuning.h"

#include <cstdint>

namespace detection {

// The tuning of note detection, as read from detection.ini.
struct DetectionConfig {
    // Frames overlap by 1024 / overlapDenominator samples.
    std::uint32_t overlapDenominator = 8;
    float amplitudeAcceptanceThreshold = 0.001f;
    std::uint64_t smoothingWindowSize = 5;
    float adaptiveThresholdOffset = 10.0f;
    float pastMklMeanUpdateRate = 0.1f;
    std::uint64_t samplesToSkipAfterOnset = 4096;
    float noteToNoiseRatioThreshold = 0.3f;
    // The fast detector's tuning, from the [FastDetection] section.
    FastDetectionTuning fast;

    bool operator==(const DetectionConfig&) const = default;
};

} // namespace detection

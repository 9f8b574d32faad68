#pragma once

#include "detection/common/FftPlan.h"
#include "detection/fast/FastDetectionTuning.h"
#include "detection/fast/FluxPeakPicker.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace detection {

// Marks plucks by how much the log-compressed spectrum rises from one frame to the next. The
// magnitudes are compressed relative to the input's own noise floor and the rise is compared
// with its running median, so a quiet input is heard as well as a loud one and steady noise
// never marks anything by itself.
class FluxOnset {
public:
    // Frames of about tuning.onsetFrame_s, a quarter frame apart, whatever the rate.
    FluxOnset(float sampleRate_Hz, const FastDetectionTuning& tuning);

    std::size_t frameLength() const { return window_.size(); }
    static constexpr std::size_t kHopsPerFrame = 4;
    std::size_t hop() const { return window_.size() / kHopsPerFrame; }

    // Takes the next frame (frameLength samples, one hop after the previous one). True when
    // the frame before it was the peak of an onset; the pluck then lies within attackSpan()
    // samples before that frame's end.
    bool process(std::span<const float> frame);
    std::size_t attackSpan() const { return wideOnset_ ? 2 * frameLength() : frameLength(); }
    // Whether the last onset was heard only as a rise over a whole frame, as a soft pluck is.
    bool onsetWide() const { return wideOnset_; }
    void reset();

    // The RMS of the quietest recent frame: what the input holds between notes.
    float noiseFloor() const { return noiseFloor_; }
    // The steady noise's power near a frequency, per unit of a taper's sum of squares: a tapered
    // window w of the input holds about this times sum(w^2) of noise power in each bin there.
    float noisePowerNear(float frequency_Hz) const;
    // Whether the last onset's frame was louder than the frames just before its attack: a new
    // pluck is; a change of colour in a ringing note (its release, say) is not.
    bool onsetRose() const { return rose_; }
    // Whether the last onset came within the refractory time of one that rose (a pluck's).
    bool onsetSoonAfterRise() const { return soonAfterRise_; }

private:
    float flux(const std::vector<float>& earlier, float reference) const;
    void withoutBinNoise();
    bool louderThanBefore() const;

    FastDetectionTuning tuning_;
    FftPlan fft_;
    std::vector<float> window_;
    std::vector<float> windowed_;
    std::size_t firstBin_;
    std::size_t endBin_;
    float magnitudeScale_;
    float binWidth_Hz_;
    float noisePowerScale_;
    float floorRisePerHop_;
    float peakFallPerHop_;
    std::vector<float> magnitudes_;
    std::vector<float> compressed_;
    // The frames of the last wide span, the oldest at pastIndex_: one hop back is the newest.
    std::vector<std::vector<float>> past_;
    std::size_t pastIndex_ = 0;
    // Per bin: the magnitude smoothed over a few frames, and the lowest it has been lately (the
    // steady noise in that bin).
    std::vector<float> smoothed_;
    std::vector<float> binFloor_;
    // The rise over one hop marks a pluck to the sample; the rise over a whole frame, whose noise
    // is unlike the frame before, shows a soft pluck that enters the frames too slowly for that.
    FluxPeakPicker oneHop_;
    FluxPeakPicker wholeFrame_;
    std::size_t frames_ = 0;
    float noiseFloor_ = 0.0f;
    float spectralFloor_ = 0.0f;
    float smoothingPerHop_ = 1.0f;
    float recentPeak_ = 0.0f;
    bool rose_ = false;
    bool wideOnset_ = false;
    bool soonAfterRise_ = false;
    // The RMS of the last frames, newest at levelIndex_ - 1, to tell a pluck from a change of colour.
    std::array<float, 8> levels_{};
    std::size_t levelIndex_ = 0;
    std::size_t framesSinceOnset_ = 0;
    float onsetPeak_ = 0.0f;
    std::size_t refractoryFrames_;
};

} // namespace detection

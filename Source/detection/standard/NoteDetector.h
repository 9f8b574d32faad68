#pragma once

#include "detection/DetectedNote.h"
#include "detection/DetectionConfig.h"
#include "detection/NoteNamer.h"
#include "detection/common/SampleRingBuffer.h"
#include "detection/standard/OnsetDetector.h"
#include "detection/standard/VariableQ.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace detection {

// Names plucked notes from the captured samples, one tick at a time: onsets start a collection,
// the collection's semitone spectrum names the strongest harmonic series.
class NoteDetector : public NoteNamer {
public:
    // Lowest bin of the kernel: D2, the lowest open string of the tunings offered (drop D).
    static constexpr float kMinFrequency_Hz = 73.42f;
    static constexpr std::uint32_t kOnsetFrameExponent = 10;

    // Builds the kernel (tens of milliseconds): call at session start, not per tick.
    NoteDetector(float sampleRate_Hz, const DetectionConfig& config);

    // One tick: drains the ring (main thread side). True when a note was accepted in this
    // call, otherwise whether the state changed.
    bool update(SampleRingBuffer& ring) override;
    // Warms up again on the samples that come next.
    void restart() override;

    DetectorState state() const override { return currentState_; }
    // Its frequency is the semitone's own pitch (cents 0): the spectrum has one bin a semitone.
    const DetectedNote& note() const override { return note_; }
    // Whether the last update saw an onset (for tools that show them).
    bool onsetInLastUpdate() const override { return onsetSeen_; }
    // The look-back, the attack skip and a whole buffer.
    std::size_t samplesToName() const override { return noteBuffer_.size() + skipLength_; }
    std::uint64_t samplesTaken() const override { return taken_; }
    std::span<const float> spectrum() const { return binMagnitudes_; }
    std::uint64_t samplesToSkipAfterOnset() const { return skipLength_; }
    std::size_t noteBufferLength() const { return noteBuffer_.size(); }
    const VariableQ& kernel() const { return variableQ_; }

    // The maximum frequency of the kernel: 81 semitones above D2, computed in float.
    static float maxFrequency_Hz();

    // The note of the strongest harmonic product of a semitone spectrum (its onset left at 0);
    // none when the spectrum is silent or the note does not stand out from the rest by
    // noteToNoiseRatioThreshold.
    std::optional<DetectedNote> noteFromSpectrum(std::span<const float> spectrum) const;

private:
    void feedOnsetDetector(std::uint64_t position, std::uint64_t& lookBackStart);
    void dropFront(std::uint64_t count);

    DetectorState currentState_ = DetectorState::WarmingUp;
    float sampleRate_Hz_;
    std::uint64_t skipLength_;
    float noteToNoiseRatioThreshold_;
    VariableQ variableQ_;
    std::uint64_t noteFill_ = 0;
    std::vector<float> noteBuffer_;
    bool skipPending_ = false;
    bool onsetSeen_ = false;
    std::vector<float> binMagnitudes_;
    // Samples read from the ring since construction, and where the collection under way began.
    std::uint64_t taken_ = 0;
    std::uint64_t onsetSample_ = 0;
    DetectedNote note_;
    OnsetDetector onsetDetector_;
};

} // namespace detection

#pragma once

#include "detection/DetectionConfig.h"
#include "detection/NoteNamer.h"
#include "detection/OnsetDetector.h"
#include "detection/SampleRingBuffer.h"
#include "detection/VariableQ.h"

#include <cstdint>
#include <span>
#include <string>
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
    const std::string& noteName() const override { return name_; }
    // Whether the last update saw an onset (for tools that show them).
    bool onsetInLastUpdate() const override { return onsetSeen_; }
    // The look-back, the attack skip and a whole buffer.
    std::size_t samplesToName() const override { return noteBuffer_.size() + skipLength_; }
    std::span<const float> spectrum() const { return binMagnitudes_; }
    std::uint64_t samplesToSkipAfterOnset() const { return skipLength_; }
    std::size_t noteBufferLength() const { return noteBuffer_.size(); }
    const VariableQ& kernel() const { return variableQ_; }

    // The maximum frequency of the kernel: 81 semitones above D2, computed in float.
    static float maxFrequency_Hz();

    // Names the strongest harmonic product of a semitone spectrum; empty when the spectrum is
    // silent or the note does not stand out from the rest by noteToNoiseRatioThreshold.
    std::string nameFromSpectrum(std::span<const float> spectrum) const;

private:
    void feedOnsetDetector(std::uint64_t position, std::uint64_t& lookBackStart);
    void dropFront(std::uint64_t count);

    DetectorState currentState_ = DetectorState::WarmingUp;
    std::uint64_t skipLength_;
    float noteToNoiseRatioThreshold_;
    VariableQ variableQ_;
    std::uint64_t noteFill_ = 0;
    std::vector<float> noteBuffer_;
    bool skipPending_ = false;
    bool onsetSeen_ = false;
    std::vector<float> binMagnitudes_;
    std::string name_;
    OnsetDetector onsetDetector_;
};

} // namespace detection

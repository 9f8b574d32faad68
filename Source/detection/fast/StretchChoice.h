#pragma once

#include "detection/fast/FastDetectionTuning.h"
#include "detection/fast/SampleHistory.h"

#include <cstddef>
#include <cstdint>

namespace detection {

// Which stretches after an attack the pitch is measured on: the first one after the pick's noise,
// and the newest one after the string settled, as long as the input's noise asks for. Pure
// functions of the attack, the samples taken and the levels heard.
class StretchChoice {
public:
    // shortest is the least stretch that measures the lowest note (two of its periods); longest
    // the most the pitch estimate takes.
    StretchChoice(const FastDetectionTuning& tuning, float sampleRate_Hz, std::size_t shortest,
                  std::size_t longest);

    std::uint64_t firstStart(std::uint64_t attack) const { return attack + attackSkip_; }
    std::uint64_t settledStart(std::uint64_t attack) const { return attack + settleSkip_; }
    // Whether the stretch from start on is long enough to measure the lowest note.
    bool covers(std::uint64_t start, std::uint64_t taken) const { return taken >= start + shortest_; }
    // The longest stretch to measure: longer in noise near the note's level, which averages out.
    std::size_t limit(const SampleHistory& history, std::uint64_t first, float noiseFloor) const;
    // Samples after the settled start that hold enough periods of a pitch first heard.
    std::uint64_t settledLength(float frequency_Hz) const;
    // Whether the settled stretch still grows towards the clear stretch's length.
    bool growing(Stretch settled) const { return settled.length < clearStretch_; }
    // Noise about as loud as the note's first stretch.
    bool faint(float noiseFloor, float firstLevel) const
    {
        return noiseFloor > tuning_.faintShare_amplitude * firstLevel;
    }
    // A note whose settled stretch fell far below its first (a muted string).
    bool dying(float settledLevel, float firstLevel) const
    {
        return settledLevel < tuning_.dyingShare_amplitude * firstLevel;
    }

    // The stretch from a sample on, as long as has come, up to limit.
    static Stretch firstAfter(std::uint64_t start, std::uint64_t taken, std::size_t limit);
    // The newest stretch up to limit long, none of it before a sample.
    static Stretch newestSince(std::uint64_t start, std::uint64_t taken, std::size_t limit);

private:
    FastDetectionTuning tuning_;
    float sampleRate_Hz_;
    std::size_t attackSkip_;
    std::size_t settleSkip_;
    std::size_t shortest_;
    std::size_t clearStretch_;
    std::size_t longest_;
};

} // namespace detection

/*
 * Turns the tuning's times into sample counts once, then answers in absolute sample indexes. The
 * differences are unsigned, so a start must not lie past the samples taken: the subtraction would
 * wrap to a huge length.
 */
#include "detection/fast/StretchChoice.h"

#include <algorithm>

namespace detection {

StretchChoice::StretchChoice(const FastDetectionTuning& tuning, float sampleRate_Hz, std::size_t shortest,
                             std::size_t longest)
    : tuning_(tuning), sampleRate_Hz_(sampleRate_Hz),
      attackSkip_(static_cast<std::size_t>(tuning.attackSkip_s * sampleRate_Hz)),
      settleSkip_(static_cast<std::size_t>(tuning.settle_s * sampleRate_Hz)), shortest_(shortest),
      clearStretch_(static_cast<std::size_t>(tuning.clearStretch_s * sampleRate_Hz)), longest_(longest)
{
}

std::size_t StretchChoice::limit(const SampleHistory& history, std::uint64_t first, float noiseFloor) const
{
    // Soon after the attack the level comes from the samples there are, later from the clear
    // stretch at most.
    const std::uint64_t clearEnd = first + std::min<std::uint64_t>(history.taken() - first, clearStretch_);
    const bool noisy = noiseFloor > tuning_.noisyShare_amplitude * history.levelBetween(first, clearEnd);
    return noisy ? longest_ : clearStretch_;
}

std::uint64_t StretchChoice::settledLength(float frequency_Hz) const
{
    // Needs a frequency above zero. Four periods of 100 Hz at 48000 Hz would be 1920 samples.
    return static_cast<std::uint64_t>(tuning_.settledPeriods * sampleRate_Hz_ / frequency_Hz);
}

Stretch StretchChoice::firstAfter(std::uint64_t start, std::uint64_t taken, std::size_t limit)
{
    return {start, std::min<std::size_t>(static_cast<std::size_t>(taken - start), limit)};
}

Stretch StretchChoice::newestSince(std::uint64_t start, std::uint64_t taken, std::size_t limit)
{
    const std::size_t length = firstAfter(start, taken, limit).length;
    // From 1000 with a limit of 3000: 5000 taken gives 2000 to 5000, 3000 taken gives 1000 to
    // 3000.
    return {taken - length, length};
}

} // namespace detection

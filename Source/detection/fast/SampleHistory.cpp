/*
 * Keeps the newest captured samples in a ring whose size is a power of two, so a mask turns the
 * growing sample count into a slot. take() writes at taken_ and moves it on; the readers go
 * through at(), which checks nothing, so callers must ask only for samples already taken and not
 * yet overwritten.
 */
#include "detection/fast/SampleHistory.h"

#include "detection/common/CleanSample.h"

#include <algorithm>
#include <cmath>

namespace detection {

namespace {

// Blocks before a candidate attack that it is compared with.
constexpr std::size_t kAttackContext = 4;
// Keeps the rise finite when the blocks before are digital silence.
constexpr float kTinyEnergy = 1e-12f;

std::size_t powerOfTwoAtLeast(std::size_t count)
{
    std::size_t size = 1;
    while (size < count) {
        size *= 2;
    }
    return size;
}

} // namespace

// mask_ reads the size of samples_, so samples_ must stay declared before it. A length of 1000
// gives 1024 slots and mask 1023.
SampleHistory::SampleHistory(std::size_t length)
    : samples_(powerOfTwoAtLeast(length)), mask_(samples_.size() - 1)
{
}

void SampleHistory::take(SampleRingBuffer& ring, std::size_t count)
{
    while (count > 0) {
        const std::size_t at = static_cast<std::size_t>(taken_) & mask_;
        // Splits a read at the ring's end: with 8 slots, 6 taken and 5 to come, 2 go to slot 6,
        // then 3 to slot 0.
        const std::size_t piece = std::min(count, samples_.size() - at);
        ring.read(samples_.data() + at, piece);
        // Whoever filled the ring, one broken sample must not poison the running floors.
        cleanSamples({samples_.data() + at, piece});
        taken_ += piece;
        count -= piece;
    }
}

void SampleHistory::copyOut(std::uint64_t from, std::span<float> out) const
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = at(from + i);
    }
}

float SampleHistory::levelBetween(std::uint64_t from, std::uint64_t to) const
{
    float energy = 0.0f;
    for (std::uint64_t index = from; index < to; ++index) {
        const float sample = at(index);
        energy += sample * sample;
    }
    // Dividing by at least 1 makes an empty range 0 instead of NaN.
    return std::sqrt(energy / static_cast<float>(std::max<std::uint64_t>(1, to - from)));
}

std::uint64_t SampleHistory::attackIn(std::uint64_t from, std::uint64_t to, std::size_t block,
                                      std::uint64_t fallback) const
{
    float recent[kAttackContext] = {};
    std::uint64_t best = fallback;
    float bestRise = 0.0f;
    std::size_t index = 0;
    for (std::uint64_t start = from; start + block <= to; start += block, ++index) {
        float energy = 0.0f;
        for (std::size_t i = 0; i < block; ++i) {
            const float sample = at(start + i);
            energy += sample * sample;
        }
        // The first four blocks only fill the context, so a range of fewer than five blocks
        // returns fallback.
        if (index >= kAttackContext) {
            float before = 0.0f;
            for (const float e : recent) {
                before += e;
            }
            const float rise = energy / (before / static_cast<float>(kAttackContext) + kTinyEnergy);
            // Strictly greater, so the earliest of equal rises wins.
            if (rise > bestRise) {
                bestRise = rise;
                best = start;
            }
        }
        recent[index % kAttackContext] = energy;
    }
    return best;
}

} // namespace detection

#pragma once

#include "detection/common/SampleRingBuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace detection {

// A stretch of captured samples, by the index of its first sample since the start.
struct Stretch {
    std::uint64_t from;
    std::size_t length;
};

// The samples the fast detector has taken, the newest last, kept long enough to measure any
// stretch it asks for again; indexed by the count of samples since the start.
class SampleHistory {
public:
    // Keeps at least the last `length` samples.
    explicit SampleHistory(std::size_t length);

    // Takes count samples from the ring, made finite and bounded.
    void take(SampleRingBuffer& ring, std::size_t count);
    std::uint64_t taken() const { return taken_; }
    float at(std::uint64_t index) const { return samples_[static_cast<std::size_t>(index) & mask_]; }
    void copyOut(std::uint64_t from, std::span<float> out) const;
    // The RMS of the samples in [from, to).
    float levelBetween(std::uint64_t from, std::uint64_t to) const;
    float levelOf(Stretch stretch) const { return levelBetween(stretch.from, stretch.from + stretch.length); }
    // The start of the block in [from, to) whose energy rises most above the blocks just before
    // it: where the pick meets the string, to a millisecond or two. Without any rise, fallback.
    std::uint64_t attackIn(std::uint64_t from, std::uint64_t to, std::size_t block,
                           std::uint64_t fallback) const;

private:
    std::vector<float> samples_;
    std::size_t mask_;
    std::uint64_t taken_ = 0;
};

} // namespace detection

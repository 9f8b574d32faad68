#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace detection {

// A fixed-length analysis frame that keeps its last `overlap` samples when it advances.
class SampleFrame {
public:
    // length = 2^lengthExponent; overlap = length / overlapDenominator (0 counts as 1), but at
    // most length - 1, so every frame brings at least one new sample and feeding always advances.
    SampleFrame(std::uint32_t lengthExponent, std::uint32_t overlapDenominator);

    // Appends count samples; throws std::invalid_argument when they do not fit.
    void fill(const float* samples, std::size_t count);
    bool isFull() const { return filled_ == frameLength_; }
    // Moves the last overlap samples to the front; the frame then holds only them.
    void advance();
    void clear();

    std::uint32_t length() const { return frameLength_; }
    std::uint32_t overlap() const { return overlapLength_; }
    std::uint32_t hop() const { return frameLength_ - overlapLength_; }
    std::uint64_t fill() const { return filled_; }
    const float* samples() const { return storage_.data(); }

private:
    std::uint32_t frameLength_;
    std::uint32_t overlapLength_;
    std::vector<float> storage_;
    std::uint64_t filled_ = 0;
};

} // namespace detection

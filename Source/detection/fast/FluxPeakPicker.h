#pragma once

#include <cstddef>
#include <vector>

namespace detection {

// Picks the peaks of an onset function that stand above its running median, scaled, plus an
// offset: the median follows how busy the input is, the offset keeps a quiet one from
// marking its own ripples.
class FluxPeakPicker {
public:
    // Keeps the median over the last span values; the threshold is medianFactor times the
    // median plus offset.
    FluxPeakPicker(std::size_t span, float medianFactor, float offset);

    // Takes the next value; true when the one before it was a peak above the threshold.
    bool peaked(float value);
    // The value before the last one: the peak, when peaked() said so.
    float peak() const { return before_; }
    void reset();

private:
    float threshold();

    float medianFactor_;
    float offset_;
    std::vector<float> history_;
    std::vector<float> sorted_;
    std::size_t index_ = 0;
    std::size_t count_ = 0;
    float before_ = 0.0f;
    float last_ = 0.0f;
    bool lastAbove_ = false;
};

} // namespace detection

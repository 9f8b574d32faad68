/*
 * Keeps a ring of values with the samples each stands for and averages them by that weight. add
 * drops old entries to make room and to follow the span, and covered_ stays the sum over the
 * entries still held, which is what mean divides by.
 */
#include "detection/MovingAverage.h"

#include <algorithm>

namespace detection {

// At least one slot, so the modulo by the ring's size never divides by zero.
MovingAverage::MovingAverage(std::size_t span_samples, std::size_t capacity)
    : span_samples_(span_samples), entries_(std::max<std::size_t>(capacity, 1))
{
}

void MovingAverage::add(float value, std::size_t samples)
{
    samples = std::max<std::size_t>(samples, 1);
    if (count_ == entries_.size()) {
        dropOldest();
    }
    entries_[(first_ + count_) % entries_.size()] = {value, samples};
    ++count_;
    // With a span of 100 and entries of 40, three are kept (120 - 40 = 80 falls short); a fourth
    // drops the first (160 - 40 = 120).
    covered_ += samples;
    // The oldest goes once the newer ones alone cover the span.
    while (count_ > 1 && covered_ - entries_[first_].samples >= span_samples_) {
        dropOldest();
    }
}

void MovingAverage::clear()
{
    first_ = 0;
    count_ = 0;
    covered_ = 0;
}

float MovingAverage::mean() const
{
    if (count_ == 0) {
        return 0.0f;
    }
    double weighted = 0.0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry& entry = entries_[(first_ + i) % entries_.size()];
        weighted += static_cast<double>(entry.value) * static_cast<double>(entry.samples);
    }
    return static_cast<float>(weighted / static_cast<double>(covered_));
}

void MovingAverage::dropOldest()
{
    covered_ -= entries_[first_].samples;
    first_ = (first_ + 1) % entries_.size();
    --count_;
}

} // namespace detection

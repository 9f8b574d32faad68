#pragma once

#include <cstddef>
#include <vector>

namespace detection {

// The mean of the values added over the last span of samples, each weighted by the samples it
// stands for: unlike a decaying average it forgets a value wholly once it is older than the span
// (a pluck's attack no longer counts a span after it). Allocates only when made. Main thread only.
class MovingAverage {
public:
    // At most capacity values are kept; beyond that the oldest go even while within the span.
    MovingAverage(std::size_t span_samples, std::size_t capacity);

    // A value standing for the samples since the previous one (at least 1).
    void add(float value, std::size_t samples);
    void clear();
    bool empty() const { return count_ == 0; }
    // 0 while empty.
    float mean() const;

private:
    struct Entry {
        float value = 0.0f;
        std::size_t samples = 0;
    };
    void dropOldest();

    std::size_t span_samples_;
    // A ring of the newest entries, oldest at first_; covered_ is the samples they stand for.
    std::vector<Entry> entries_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::size_t covered_ = 0;
};

} // namespace detection

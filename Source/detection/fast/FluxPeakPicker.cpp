#include "detection/fast/FluxPeakPicker.h"

#include <algorithm>

namespace detection {

FluxPeakPicker::FluxPeakPicker(std::size_t span, float medianFactor, float offset)
    : medianFactor_(medianFactor), offset_(offset), history_(span, 0.0f), sorted_(span, 0.0f)
{
}

void FluxPeakPicker::reset()
{
    std::fill(history_.begin(), history_.end(), 0.0f);
    index_ = count_ = 0;
    before_ = last_ = 0.0f;
    lastAbove_ = false;
}

// The last value is a peak when it stood above the threshold of its time and above both
// neighbours.
bool FluxPeakPicker::peaked(float value)
{
    const bool peaked = lastAbove_ && last_ >= before_ && last_ > value;
    const float limit = threshold();
    history_[index_] = value;
    index_ = (index_ + 1) % history_.size();
    ++count_;
    before_ = last_;
    last_ = value;
    lastAbove_ = count_ > 2 && value > limit;
    return peaked;
}

// Median of the recent values (zeros until they are there), scaled, plus an offset.
float FluxPeakPicker::threshold()
{
    std::copy(history_.begin(), history_.end(), sorted_.begin());
    const auto middle = sorted_.begin() + static_cast<std::ptrdiff_t>(sorted_.size() / 2);
    std::nth_element(sorted_.begin(), middle, sorted_.end());
    return medianFactor_ * *middle + offset_;
}

} // namespace detection

/*
 * Buffers samples until a frame is full, then slides it by one hop; filled_ is both the write
 * position and the count of held samples.
 */
#include "detection/standard/SampleFrame.h"

#include <algorithm>
#include <stdexcept>

namespace detection {

namespace {

std::uint32_t overlapFor(std::uint32_t length, std::uint32_t denominator)
{
    // With length 1024, a denominator of 4 gives overlap 256, while 0 or 1 gives 1023.
    return std::min(length / std::max(denominator, 1u), length - 1);
}

} // namespace

SampleFrame::SampleFrame(std::uint32_t lengthExponent, std::uint32_t overlapDenominator)
    : frameLength_(1u << lengthExponent), overlapLength_(overlapFor(frameLength_, overlapDenominator)),
      storage_(frameLength_, 0.0f)
{
}

void SampleFrame::fill(const float* samples, std::size_t count)
{
    if (count > frameLength_ - filled_)
        throw std::invalid_argument("'samplesCount' exceeds remaining fill size");
    std::copy_n(samples, count, storage_.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += count;
}

void SampleFrame::advance()
{
    // Reads the buffer's end whatever filled_ says, so the frame must be full first.
    std::copy(storage_.end() - overlapLength_, storage_.end(), storage_.begin());
    filled_ = overlapLength_;
}

void SampleFrame::clear()
{
    std::fill(storage_.begin(), storage_.end(), 0.0f);
    filled_ = 0;
}

} // namespace detection

/*
 * Collects samples into a power-of-two frame and keeps its tail as the start of the next one.
 * fill() may be called in pieces until the frame is full; advance() then makes room for one hop.
 */
#include "detection/SampleFrame.h"

#include <algorithm>
#include <stdexcept>

namespace detection {

namespace {

std::uint32_t overlapFor(std::uint32_t length, std::uint32_t denominator)
{
    // A length of 1024 and a denominator of 4 overlap by 256. Denominators 0 and 1 give length -
    // 1, so at least one new sample is needed per frame.
    return std::min(length / std::max(denominator, 1u), length - 1);
}

} // namespace

SampleFrame::SampleFrame(std::uint32_t lengthExponent, std::uint32_t overlapDenominator)
    : frameLength(1u << lengthExponent), overlapLength(overlapFor(frameLength, overlapDenominator)),
      storage(frameLength, 0.0f)
{
}

void SampleFrame::fill(const float* samples, std::size_t count)
{
    if (count > frameLength - filled)
        throw std::invalid_argument("'samplesCount' exceeds remaining fill size");
    std::copy_n(samples, count, storage.begin() + static_cast<std::ptrdiff_t>(filled));
    filled += count;
}

void SampleFrame::advance()
{
    // Copying forwards is correct even when the two ranges overlap, since the destination lies
    // before the source.
    std::copy(storage.end() - overlapLength, storage.end(), storage.begin());
    filled = overlapLength;
}

void SampleFrame::clear()
{
    std::fill(storage.begin(), storage.end(), 0.0f);
    filled = 0;
}

} // namespace detection

/*
 * Correlates a block of samples with one windowed complex tone per semitone, done as products in
 * the frequency domain so that one FFT serves every bin. Build the kernel and hand it to
 * setKernel() before the first transform(): both use kernelBuffer_ as work space, and buildRows()
 * does not clear it past each window.
 */
#include "detection/standard/ConstantQ.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace detection {

namespace {

float semitoneQ()
{
    // About 16.8, the number of periods each constant-Q window spans.
    return static_cast<float>(1.0 / (std::pow(2.0, 1.0 / 12.0) - 1.0));
}

} // namespace

// The lowest bin has the longest window, so it sets the FFT length: 73.42 Hz at 48000 Hz needs
// 10995 samples, hence exponent 14 and 16384 points.
ConstantQ::ConstantQ(float minFrequency, float maxFrequency, float sampleRate)
    : minFrequency_Hz_(minFrequency), maxFrequency_Hz_(maxFrequency), sampleRate_Hz_(sampleRate),
      // In float on purpose: the application's range gives exactly 79 bins this way (80 in double).
      bins_(static_cast<std::uint32_t>(std::ceil(12.0f * std::log2(maxFrequency / minFrequency)))),
      qFactor_(semitoneQ()),
      exponent_(static_cast<std::uint32_t>(
          std::bit_width(static_cast<std::uint32_t>(std::ceil(qFactor_ * sampleRate / minFrequency)) - 1))),
      length_(1u << exponent_), fft_(exponent_), kernelBuffer_(length_), transformBuffer_(length_),
      accumulators_(bins_)
{
}

float ConstantQ::binFrequency(std::uint32_t k) const
{
    return static_cast<float>(minFrequency_Hz_ * std::pow(2.0, static_cast<double>(k) / 12.0));
}

SparseKernelMatrix ConstantQ::buildKernel()
{
    return buildRows([this](float f, float) {
        return static_cast<std::uint32_t>(std::ceil(sampleRate_Hz_ * qFactor_ / f));
    });
}

void ConstantQ::transform(std::span<const float> samples, std::span<float> spectrum)
{
    if (samples.size() != length_ || spectrum.size() < bins_)
        throw std::invalid_argument("Transform needs fftLength samples and binCount spectrum values");
    for (std::uint32_t i = 0; i < length_; ++i)
        kernelBuffer_[i] = {samples[i], 0.0f};
    fft_.forwardComplex(kernelBuffer_.data(), transformBuffer_.data());
    for (std::uint32_t r = 0; r < bins_; ++r) {
        std::complex<float> acc = 0.0f;
        for (const auto& entry : kernel_.row(r))
            acc += transformBuffer_[entry.column] * entry.value;
        // Rows were built from the highest bin down, so row 0 belongs to the last bin.
        accumulators_[bins_ - 1 - r] = acc;
    }
    // The forward FFT is unscaled; dividing by its length makes the sum over columns equal the
    // correlation in time.
    const auto scale = static_cast<float>(length_);
    for (std::uint32_t k = 0; k < bins_; ++k)
        spectrum[k] = std::hypot(accumulators_[k].real(), accumulators_[k].imag()) / scale;
}

} // namespace detection

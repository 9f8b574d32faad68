/*
 * Turns a block of samples into magnitudes spaced a semitone apart. The constructor derives the
 * bin count and an FFT length from the frequency range, and transform multiplies the block's
 * spectrum by the sparse kernel's rows, one row for each bin.
 */
#include "detection/ConstantQ.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace detection {

namespace {

float semitoneQ()
{
    return static_cast<float>(1.0 / (std::pow(2.0, 1.0 / 12.0) - 1.0));
}

} // namespace

// The length is the lowest bin's window rounded up to a power of two: at 44100 Hz and a minimum of
// 100 Hz, 7417 samples become 8192. Subtracting 1 before bit_width keeps an exact power from
// doubling.
ConstantQ::ConstantQ(float minFrequency, float maxFrequency, float sampleRate)
    : minFrequency_Hz(minFrequency), maxFrequency_Hz(maxFrequency), sampleRate_Hz(sampleRate),
      // In float on purpose: the application's range gives exactly 79 bins this way (80 in double).
      bins(static_cast<std::uint32_t>(std::ceil(12.0f * std::log2(maxFrequency / minFrequency)))),
      qFactor(semitoneQ()),
      exponent(static_cast<std::uint32_t>(
          std::bit_width(static_cast<std::uint32_t>(std::ceil(qFactor * sampleRate / minFrequency)) - 1))),
      length(1u << exponent), fft(exponent), kernelBuffer(length), transformBuffer(length), accumulators(bins)
{
}

float ConstantQ::binFrequency(std::uint32_t k) const
{
    return static_cast<float>(minFrequency_Hz * std::pow(2.0, static_cast<double>(k) / 12.0));
}

SparseKernelMatrix ConstantQ::buildKernel()
{
    // Window lengths shrink as pitch rises: 440 Hz at 44100 Hz takes 1686 samples.
    return buildRows([this](float f, float) {
        return static_cast<std::uint32_t>(std::ceil(sampleRate_Hz * qFactor / f));
    });
}

void ConstantQ::transform(std::span<const float> samples, std::span<float> spectrum)
{
    if (samples.size() != length || spectrum.size() < bins)
        throw std::invalid_argument("Transform needs fftLength samples and binCount spectrum values");
    // Overwrites member buffers, so calls on one object must not overlap.
    for (std::uint32_t i = 0; i < length; ++i)
        kernelBuffer[i] = {samples[i], 0.0f};
    fft.forwardComplex(kernelBuffer.data(), transformBuffer.data());
    for (std::uint32_t r = 0; r < bins; ++r) {
        std::complex<float> acc = 0.0f;
        for (const auto& entry : kernel.row(r))
            acc += transformBuffer[entry.column] * entry.value;
        // Row 0 belongs to the highest bin, so the order is reversed.
        accumulators[bins - 1 - r] = acc;
    }
    const auto scale = static_cast<float>(length);
    for (std::uint32_t k = 0; k < bins; ++k)
        spectrum[k] = std::hypot(accumulators[k].real(), accumulators[k].imag()) / scale;
}

} // namespace detection

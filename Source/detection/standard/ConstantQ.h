#pragma once

#include "detection/common/FftPlan.h"
#include "detection/standard/SparseKernelMatrix.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace detection {

// Semitone spectrum through one large FFT and a sparse spectral kernel (Brown and Puckette).
// Bin k is the semitone k above minFrequency. Window length per bin: the constant-Q rule.
class ConstantQ {
public:
    ConstantQ(float minFrequency_Hz, float maxFrequency_Hz, float sampleRate_Hz);
    virtual ~ConstantQ() = default;
    ConstantQ(const ConstantQ&) = delete;
    ConstantQ& operator=(const ConstantQ&) = delete;

    virtual SparseKernelMatrix buildKernel();
    void setKernel(SparseKernelMatrix built) { kernel_ = std::move(built); }

    // samples: exactly fftLength() values; spectrum: binCount() values, written in ascending
    // frequency.
    void transform(std::span<const float> samples, std::span<float> spectrum);

    float minFrequency() const { return minFrequency_Hz_; }
    float maxFrequency() const { return maxFrequency_Hz_; }
    float sampleRate() const { return sampleRate_Hz_; }
    std::uint32_t binCount() const { return bins_; }
    float q() const { return qFactor_; }
    std::uint32_t fftExponent() const { return exponent_; }
    std::uint32_t fftLength() const { return length_; }
    float binFrequency(std::uint32_t k) const;
    const SparseKernelMatrix& kernelMatrix() const { return kernel_; }
    // Lowest bin whose row was built from every transform column (binCount() if none); known
    // after buildKernel.
    std::uint32_t firstFullRowBin() const { return fullRowStart_; }

    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kKernelThreshold = 0.0054f;
    static constexpr std::uint32_t kBinsPerOctave = 12;

protected:
    // Builds the kernel rows from the highest bin down, with windowLength(f, fAbove) samples each.
    // A row keeps the transform columns below its window length, except when its peak column lies
    // at or beyond that length: short high windows would then lose their whole peak and leave the
    // bin silent, so such a row keeps every column.
    template <typename WindowLength> SparseKernelMatrix buildRows(WindowLength windowLength);

private:
    float minFrequency_Hz_;
    float maxFrequency_Hz_;
    float sampleRate_Hz_;
    std::uint32_t bins_;
    float qFactor_;
    std::uint32_t exponent_;
    std::uint32_t length_;
    FftPlan fft_;
    std::vector<std::complex<float>> kernelBuffer_;
    std::vector<std::complex<float>> transformBuffer_;
    std::vector<std::complex<float>> accumulators_;
    SparseKernelMatrix kernel_;
    std::uint32_t fullRowStart_ = 0;
};

template <typename WindowLength> SparseKernelMatrix ConstantQ::buildRows(WindowLength windowLength)
{
    SparseKernelMatrix matrix(bins_, length_, kKernelThreshold);
    fullRowStart_ = bins_;
    float fAbove = maxFrequency_Hz_;
    for (std::uint32_t n = bins_; n >= 1; --n) {
        const float f = binFrequency(n - 1);
        const std::uint32_t window = windowLength(f, fAbove);
        fAbove = f;

        float windowSum = 0.0f;
        for (std::uint32_t i = 0; i < window; ++i) {
            const float w = window > 1 ? 0.54f - 0.46f * std::cos(kTwoPi * static_cast<float>(i) /
                                                                  static_cast<float>(window - 1))
                                       : 1.0f;
            const float phase = kTwoPi * (f / sampleRate_Hz_) * static_cast<float>(i);
            kernelBuffer_[i] = w * std::complex<float>(std::cos(phase), std::sin(phase));
            windowSum += w;
        }
        for (std::uint32_t i = 0; i < window; ++i)
            kernelBuffer_[i] /= windowSum;
        fft_.forwardComplex(kernelBuffer_.data(), transformBuffer_.data());

        const auto peakColumn = std::lround(static_cast<double>(f) * length_ / sampleRate_Hz_);
        std::uint32_t columns = window;
        if (peakColumn >= static_cast<long>(window)) {
            columns = length_;
            fullRowStart_ = n - 1;
        }
        matrix.startRow();
        for (std::uint32_t c = 0; c < columns; ++c)
            matrix.insert(c, std::conj(transformBuffer_[c]));
    }
    return matrix.finish();
}

} // namespace detection

#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

struct kiss_fft_state;
struct kiss_fftr_state;

namespace detection {

// Forward FFTs of one power-of-two size over KISS FFT: unscaled, kernel e^(-2*pi*i*n*m/N).
class FftPlan {
public:
    // N = 2^exponent, exponent 1 to 30.
    explicit FftPlan(std::uint32_t exponent);
    ~FftPlan();
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;

    // N complex values in, N complex values out.
    void forwardComplex(const std::complex<float>* input, std::complex<float>* output);
    // N real values in; the N/2 + 1 bins land in spectrum().
    void forwardReal(const float* input);

    std::uint32_t size() const { return length_; }
    std::uint32_t binCount() const { return length_ / 2 + 1; }
    std::span<const std::complex<float>> spectrum() const { return bins_; }

private:
    std::uint32_t length_;
    kiss_fft_state* complexForward_ = nullptr;
    kiss_fftr_state* realForward_ = nullptr;
    std::vector<std::complex<float>> bins_;
};

} // namespace detection

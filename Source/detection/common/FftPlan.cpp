/*
 * Wraps two KISS FFT plans of the same size, one for complex and one for real input. Both are
 * allocated once in the constructor and freed in the destructor. Real transforms write to a shared
 * bin buffer, so each one replaces the previous spectrum.
 */
#include "detection/common/FftPlan.h"

#include <kiss_fft.h>
#include <kiss_fftr.h>
#include <new>
#include <stdexcept>

namespace detection {

static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>),
              "KISS FFT complex values must share the layout of std::complex<float>");

FftPlan::FftPlan(std::uint32_t exponent)
{
    if (exponent < 1 || exponent > 30)
        throw std::invalid_argument("FFT size exponent must lie in 1 to 30");
    length_ = 1u << exponent;
    complexForward_ = kiss_fft_alloc(static_cast<int>(length_), 0, nullptr, nullptr);
    realForward_ = kiss_fftr_alloc(static_cast<int>(length_), 0, nullptr, nullptr);
    if (complexForward_ == nullptr || realForward_ == nullptr) {
        // The destructor does not run when a constructor throws, so whichever plan was allocated
        // is freed here; freeing a null one does nothing.
        kiss_fft_free(complexForward_);
        kiss_fftr_free(realForward_);
        throw std::bad_alloc();
    }
    bins_.resize(binCount());
}

FftPlan::~FftPlan()
{
    kiss_fft_free(complexForward_);
    kiss_fftr_free(realForward_);
}

void FftPlan::forwardComplex(const std::complex<float>* input, std::complex<float>* output)
{
    kiss_fft(complexForward_, reinterpret_cast<const kiss_fft_cpx*>(input),
             reinterpret_cast<kiss_fft_cpx*>(output));
}

void FftPlan::forwardReal(const float* input)
{
    kiss_fftr(realForward_, input, reinterpret_cast<kiss_fft_cpx*>(bins_.data()));
}

} // namespace detection

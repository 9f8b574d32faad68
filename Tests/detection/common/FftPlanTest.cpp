/*
 * Pins down the FFT's sign, scale and bin layout by transforming signals whose spectrum is known
 * in closed form. The real test covers the half spectrum kept inside the plan, the complex one a
 * full transform into the caller's buffer.
 */
#include "detection/common/FftPlan.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

using namespace detection;

namespace {

TEST(FftPlan, RealTransformIsUnscaledWithTheNegativeExponentConvention)
{
    // The argument is the base-2 logarithm of the size: 2^10 = 1024 samples, giving 1024 / 2 + 1 =
    // 513 bins for real input.
    FftPlan plan(10);
    ASSERT_EQ(plan.size(), 1024u);
    ASSERT_EQ(plan.binCount(), 513u);
    std::vector<float> input(1024);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] =
            static_cast<float>(std::sin(2.0 * std::numbers::pi * 3.0 * static_cast<double>(n) / 1024.0));
    plan.forwardReal(input.data());
    const auto bins = plan.spectrum();
    ASSERT_EQ(bins.size(), 513u);
    // sin = (e^{i} - e^{-i}) / 2i, so bin 3 holds -i * N / 2 with e^{-2 pi i n m / N}.
    EXPECT_NEAR(bins[3].real(), 0.0f, 1e-3f);
    EXPECT_NEAR(bins[3].imag(), -512.0f, 1e-2f);
    EXPECT_NEAR(std::abs(bins[4]), 0.0f, 1e-3f);
    EXPECT_EQ(bins[0].imag(), 0.0f);
    EXPECT_EQ(bins[512].imag(), 0.0f);
}

TEST(FftPlan, ComplexTransformPutsAPositiveExponentialInItsBin)
{
    FftPlan plan(4);
    std::vector<std::complex<float>> input(16);
    std::vector<std::complex<float>> output(16);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = std::polar(
            1.0f, static_cast<float>(2.0 * std::numbers::pi * 5.0 * static_cast<double>(n) / 16.0));
    plan.forwardComplex(input.data(), output.data());
    // Sixteen unit terms add up in bin 5 to 16; with the opposite sign convention the peak would
    // land in bin 16 - 5 = 11.
    for (std::size_t m = 0; m < output.size(); ++m)
        EXPECT_NEAR(std::abs(output[m]), m == 5 ? 16.0f : 0.0f, 1e-4f) << "bin " << m;
}

} // namespace

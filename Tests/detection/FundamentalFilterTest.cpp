#include "detection/FundamentalFilter.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

constexpr float kRate_Hz = 48000.0f;

// The steady peak of a sine through the filter, against the sine's own (amplitude, in dB).
double gainOf_dB(float frequency_Hz, float cutoff_Hz)
{
    detection::FundamentalFilter filter(kRate_Hz);
    std::vector<float> sine(static_cast<std::size_t>(0.5 * kRate_Hz));
    for (std::size_t i = 0; i < sine.size(); ++i) {
        sine[i] = static_cast<float>(
            std::sin(2.0 * std::numbers::pi * frequency_Hz * static_cast<double>(i) / kRate_Hz));
    }
    std::vector<float> out(sine.size());
    filter.lowPass(sine, out, cutoff_Hz);
    // The second half: past the filter's ringing in.
    const auto half = out.begin() + static_cast<std::ptrdiff_t>(out.size() / 2);
    const auto [low, high] = std::minmax_element(half, out.end());
    return 20.0 * std::log10(std::max(std::fabs(*low), std::fabs(*high)));
}

} // namespace

// A cutoff 1.3 times the fundamental keeps it and takes the octave above far enough down that
// its pitch no longer counts, from the low E to the top of the neck.
TEST(FundamentalFilterTest, KeepsTheFundamentalAndTakesTheSecondPartialDown)
{
    for (const float f1_Hz : {82.4f, 329.6f, 1318.5f}) {
        EXPECT_NEAR(gainOf_dB(f1_Hz, 1.3f * f1_Hz), 0.0, 0.2) << f1_Hz << " Hz";
        EXPECT_LT(gainOf_dB(2.0f * f1_Hz, 1.3f * f1_Hz), -28.0) << f1_Hz << " Hz";
        EXPECT_LT(gainOf_dB(3.0f * f1_Hz, 1.3f * f1_Hz), -50.0) << f1_Hz << " Hz";
    }
}

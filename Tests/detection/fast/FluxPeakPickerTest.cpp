#include "detection/fast/FluxPeakPicker.h"

#include <gtest/gtest.h>
#include <vector>

using namespace detection;

namespace {

// The values after which peaked() said the one before was a peak.
std::vector<std::size_t> peaksIn(FluxPeakPicker& picker, const std::vector<float>& values)
{
    std::vector<std::size_t> peaks;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (picker.peaked(values[i])) {
            peaks.push_back(i - 1);
        }
    }
    return peaks;
}

TEST(FluxPeakPicker, APeakAboveTheMedianIsReportedOneValueLaterWithItsHeight)
{
    FluxPeakPicker picker(9, 1.5f, 0.05f);
    std::vector<float> values(20, 0.1f);
    values[10] = 1.0f;
    std::vector<std::size_t> peaks;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (picker.peaked(values[i])) {
            peaks.push_back(i - 1);
            EXPECT_FLOAT_EQ(picker.peak(), 1.0f);
        }
    }
    EXPECT_EQ(peaks, std::vector<std::size_t>{10});
}

TEST(FluxPeakPicker, RipplesBelowTheMedianTimesItsFactorPlusTheOffsetMarkNothing)
{
    const struct {
        const char* name;
        float base;
        float bump;
        bool peak;
    } cases[] = {
        // 1.5 * 0.1 + 0.05 = 0.2 is the threshold.
        {"just above", 0.1f, 0.21f, true},
        {"just below", 0.1f, 0.19f, false},
        // Near silence, the offset alone keeps a relative bump from counting.
        {"quiet ripple", 0.001f, 0.04f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FluxPeakPicker picker(9, 1.5f, 0.05f);
        std::vector<float> values(20, c.base);
        values[12] = c.bump;
        EXPECT_EQ(peaksIn(picker, values).size(), c.peak ? 1u : 0u);
    }
}

TEST(FluxPeakPicker, APlateauIsOnePeakAndResetForgetsThePast)
{
    FluxPeakPicker picker(9, 1.5f, 0.05f);
    std::vector<float> values(20, 0.0f);
    values[8] = values[9] = 1.0f;
    EXPECT_EQ(peaksIn(picker, values), std::vector<std::size_t>{9});

    // A busy past raises the median; after reset the same bump stands out again.
    FluxPeakPicker busy(9, 1.5f, 0.05f);
    peaksIn(busy, std::vector<float>(20, 0.5f));
    EXPECT_TRUE(peaksIn(busy, {0.5f, 0.6f, 0.5f}).empty());
    busy.reset();
    EXPECT_EQ(peaksIn(busy, {0.0f, 0.0f, 0.0f, 0.6f, 0.0f}), std::vector<std::size_t>{3});
}

} // namespace

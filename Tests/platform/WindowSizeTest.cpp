/*
 * Checks in one table how a wanted window size is cut to the work area and then raised to the
 * minimum of 800 x 600.
 */
#include "platform/WindowSize.h"

#include <gtest/gtest.h>

using platform::fittedWindowSize;
using platform::WindowSize;

namespace {

TEST(WindowSize, FitsTheWantedSizeIntoTheWorkAreaButNeverBelowTheMinimum)
{
    struct Case {
        const char* name;
        WindowSize wanted;
        std::optional<WindowSize> workArea;
        WindowSize expected;
    };
    // Width and height are fitted separately: 1440 x 900 in 1920 x 840 gives 1440 x 840. The
    // minimum comes last and wins, so 640 x 480 still gives 800 x 600. An unknown work area leaves
    // the wanted size alone, unlike an empty one, which gives the minimum.
    const Case cases[] = {
        {"a large monitor keeps the default", {1440, 900}, WindowSize{2560, 1400}, {1440, 900}},
        {"a laptop with a panel", {1440, 900}, WindowSize{1366, 738}, {1366, 738}},
        {"only the height is short", {1440, 900}, WindowSize{1920, 840}, {1440, 840}},
        {"a 1280 x 720 screen", {1440, 900}, WindowSize{1280, 720}, {1280, 720}},
        {"a screen below the minimum", {1440, 900}, WindowSize{640, 480}, {800, 600}},
        {"a remembered size larger than the default that fits",
         {1800, 1000},
         WindowSize{1920, 1050},
         {1800, 1000}},
        {"a remembered size from a larger monitor", {2400, 1300}, WindowSize{1366, 738}, {1366, 738}},
        {"no work area known", {1440, 900}, std::nullopt, {1440, 900}},
        {"an empty work area", {1440, 900}, WindowSize{0, 0}, {800, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittedWindowSize(c.wanted, c.workArea), c.expected) << c.name;
}

} // namespace

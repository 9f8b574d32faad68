/*
 * Tests how SampleFrame gathers audio samples into a fixed-length frame and reuses the tail of one
 * frame as the start of the next. Samples are added up to the frame length, advancing keeps the
 * last overlap samples, and clearing starts over. The size argument 10 used here gives frames of
 * 2^10 = 1024 samples.
 */
#include "detection/standard/SampleFrame.h"

#include <gtest/gtest.h>
#include <numeric>
#include <stdexcept>
#include <vector>

using namespace detection;

namespace {

TEST(SampleFrame, OverlapFollowsTheDenominatorButAlwaysLeavesAHop)
{
    struct Case {
        std::uint32_t denominator;
        std::uint32_t overlap;
    };
    // 1 (and 0, which counts as 1) would carry the whole frame over and never advance; the frame
    // keeps at most length - 1 samples so feeding always moves on.
    const Case cases[] = {{8, 128}, {1024, 1}, {2, 512}, {1, 1023}, {0, 1023}};
    for (const Case& c : cases) {
        const SampleFrame frame(10, c.denominator);
        EXPECT_EQ(frame.length(), 1024u);
        EXPECT_EQ(frame.overlap(), c.overlap) << "denominator " << c.denominator;
        EXPECT_EQ(frame.hop(), 1024u - c.overlap);
    }
}

TEST(SampleFrame, FillsUpToItsLengthAndRefusesMoreWithoutChange)
{
    SampleFrame frame(10, 8);
    std::vector<float> samples(1025, 0.5f);
    frame.fill(samples.data(), 0);
    EXPECT_EQ(frame.fill(), 0u);
    // 1000 + 24 lands exactly on 1024, so even one more sample must throw.
    frame.fill(samples.data(), 1000);
    frame.fill(samples.data(), 24);
    EXPECT_TRUE(frame.isFull());
    try {
        frame.fill(samples.data(), 1);
        FAIL() << "overfill accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "'samplesCount' exceeds remaining fill size");
    }
    EXPECT_EQ(frame.fill(), 1024u);

    // A request too large for an empty frame is refused whole; no part of it is stored.
    SampleFrame empty(10, 8);
    EXPECT_THROW(empty.fill(samples.data(), 1025), std::invalid_argument);
    EXPECT_EQ(empty.fill(), 0u);
}

TEST(SampleFrame, AdvanceCarriesTheLastOverlapSamplesToTheFront)
{
    SampleFrame frame(10, 8);
    std::vector<float> samples(1024);
    // Each sample's value is its index, so after the advance slot i must hold 1024 - 128 + i, from
    // 896 up to 1023.
    std::iota(samples.begin(), samples.end(), 0.0f);
    frame.fill(samples.data(), samples.size());
    frame.advance();
    ASSERT_EQ(frame.fill(), 128u);
    for (std::size_t i = 0; i < 128; ++i)
        EXPECT_EQ(frame.samples()[i], 896.0f + static_cast<float>(i));

    frame.clear();
    EXPECT_EQ(frame.fill(), 0u);
    EXPECT_EQ(frame.samples()[0], 0.0f);
}

} // namespace

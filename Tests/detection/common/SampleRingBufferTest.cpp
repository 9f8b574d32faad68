/*
 * Exercises a sample queue between one writer and one reader, with counting ramps as data so that
 * a lost, repeated or reordered sample shows up as a wrong value. The tests cover the limits of
 * what fits, reads across the end of storage, emptying, and reading too much. The last two check
 * that writing allocates nothing and that order holds with the writer and reader on separate
 * threads.
 */
#include "detection/common/SampleRingBuffer.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <numeric>
#include <thread>
#include <vector>

using namespace detection;

namespace {

// Values stay whole numbers below 2^24, which a float holds exactly, so the tests can compare
// samples with ==.
std::vector<float> ramp(std::size_t count, float start = 0.0f)
{
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), start);
    return values;
}

TEST(SampleRingBuffer, StartsEmptyAndAZeroReadChangesNothing)
{
    SampleRingBuffer ring;
    EXPECT_EQ(ring.available(), 0);
    // A null destination must be accepted when the count is zero.
    ring.read(nullptr, 0);
    EXPECT_EQ(ring.available(), 0);
}

TEST(SampleRingBuffer, WritesABlockOnlyWhenItFitsWhole)
{
    struct Case {
        std::size_t prefill;
        std::size_t block;
        std::int32_t expectedAvailable;
    };
    // At most 65535 of the 65536 slots hold samples at once, so a block of the full storage size
    // is dropped even by an empty ring.
    const Case cases[] = {
        {0, 65535, 65535},    // exactly the free slots
        {0, 65536, 0},        // one more than ever fits
        {0, 100000, 0},       // far too long
        {1000, 64535, 65535}, // exactly the remaining free slots
        {1000, 64536, 1000},  // one longer: dropped whole, nothing partial
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "prefill " << c.prefill << ", block " << c.block);
        SampleRingBuffer ring;
        const auto first = ramp(c.prefill);
        ring.write(first.data(), first.size());
        const auto second = ramp(c.block, 1.0e6f);
        ring.write(second.data(), second.size());
        EXPECT_EQ(ring.available(), c.expectedAvailable);
    }
}

TEST(SampleRingBuffer, ReadAcrossTheEndOfStorageKeepsCaptureOrder)
{
    SampleRingBuffer ring;
    std::vector<float> sink(65000);
    const auto lead = ramp(65000);
    // Writing and reading 65000 samples leaves the ring empty but moves both positions close to
    // the end of storage, so the next block has to wrap.
    ring.write(lead.data(), lead.size());
    ring.read(sink.data(), sink.size());

    const auto block = ramp(1000, 7.0f);
    ring.write(block.data(), block.size()); // 536 slots up to the end, 464 from slot 0
    std::vector<float> out(1000);
    ring.read(out.data(), out.size());
    EXPECT_EQ(out, block);
    EXPECT_EQ(ring.available(), 0);

    // The read index now sits at 65000 + 1000 - 65536: the next sample lands in slot 464.
    const auto next = ramp(3, 42.0f);
    ring.write(next.data(), next.size());
    std::vector<float> tail(3);
    ring.read(tail.data(), tail.size());
    EXPECT_EQ(tail, next);
}

TEST(SampleRingBuffer, OddBlockSizesSurviveManyWraps)
{
    SampleRingBuffer ring;
    float nextWritten = 0.0f;
    float nextExpected = 0.0f;
    std::vector<float> out(1031);
    for (int round = 0; round < 400; ++round) {
        // Blocks of 1024 to 1028 and reads of 1021 to 1031 both average 1026, so the ring neither
        // fills nor drops anything. The 410400 samples written pass the end of storage six times,
        // at varying offsets.
        const auto block = ramp(1024 + static_cast<std::size_t>(round % 5), nextWritten);
        ring.write(block.data(), block.size());
        nextWritten += static_cast<float>(block.size());
        const auto count = std::min<std::size_t>(1021 + static_cast<std::size_t>(round % 11),
                                                 static_cast<std::size_t>(ring.available()));
        ring.read(out.data(), count);
        for (std::size_t i = 0; i < count; ++i, nextExpected += 1.0f)
            ASSERT_EQ(out[i], nextExpected) << "round " << round << ", sample " << i;
    }
}

TEST(SampleRingBuffer, DiscardAllEmptiesFromTheReaderSideAndResetRewinds)
{
    SampleRingBuffer ring;
    const auto block = ramp(5000);
    ring.write(block.data(), block.size());
    ring.discardAll();
    EXPECT_EQ(ring.available(), 0);

    ring.write(block.data(), 10);
    EXPECT_EQ(ring.available(), 10);
    ring.reset();
    EXPECT_EQ(ring.available(), 0);
    ring.write(block.data(), block.size());
    EXPECT_EQ(ring.available(), 5000);
}

TEST(SampleRingBuffer, ReadingMoreThanIsAvailableIsAProgrammingError)
{
    SampleRingBuffer ring;
    const auto block = ramp(10);
    ring.write(block.data(), block.size());
    std::vector<float> out(11);
    // The refused read must consume nothing: the ten samples are still available afterwards.
    EXPECT_THROW(ring.read(out.data(), 11), std::invalid_argument);
    EXPECT_EQ(ring.available(), 10);
}

TEST(SampleRingBuffer, WriteAllocatesNothing)
{
    SampleRingBuffer ring;
    const auto block = ramp(512);
    const auto tooLong = ramp(70000);
    std::vector<float> out(1024);
    // The count is taken after the ring and vectors exist, so their own storage is left out of the
    // difference.
    const long before = test::allocationCount();
    for (int i = 0; i < 1000; ++i) {
        ring.write(block.data(), block.size());
        // Two writes of 512 are matched by one read of 1024 on odd passes, so the ring never fills
        // and these writes all take the storing path.
        if (i % 2 == 1)
            ring.read(out.data(), 1024 > ring.available() ? 0 : 1024);
    }
    ring.write(tooLong.data(), tooLong.size()); // the dropping path too
    EXPECT_EQ(test::allocationCount() - before, 0);
}

TEST(SampleRingBuffer, OneWriterAndOneReaderOnTwoThreadsKeepEverySampleInOrder)
{
    SampleRingBuffer ring;
    constexpr int blocks = 4000;
    constexpr std::size_t blockSize = 256;
    std::thread writer([&ring] {
        std::vector<float> block(blockSize);
        float next = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            for (float& s : block)
                s = next++;
            // Wait for room instead of dropping, so the reader can check an unbroken sequence.
            while (ring.available() > SampleRingBuffer::kCapacity - 1 - static_cast<std::int32_t>(blockSize))
                std::this_thread::yield();
            // Only this thread adds samples, so the room seen by the loop above cannot shrink
            // before the write. With at most 65535 - 256 = 65279 samples waiting, the block fits
            // whole.
            ring.write(block.data(), block.size());
        }
    });
    std::vector<float> out(SampleRingBuffer::kCapacity);
    float expected = 0.0f;
    // The total is 4000 * 256 = 1024000, still exact in a float, so counting up by 1.0f reaches it
    // precisely.
    while (expected < static_cast<float>(blocks * blockSize)) {
        // The count is taken once per pass; samples that arrive during the read wait for the next
        // pass. The output buffer is as large as the ring, so whatever is available fits.
        const auto count = static_cast<std::size_t>(ring.available());
        ring.read(out.data(), count);
        for (std::size_t i = 0; i < count; ++i, expected += 1.0f)
            ASSERT_EQ(out[i], expected);
        if (count == 0)
            std::this_thread::yield();
    }
    writer.join();
}

} // namespace

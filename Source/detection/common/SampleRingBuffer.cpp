/*
 * Passes samples between two threads through a circular array and two indices. The writer moves
 * only writeIndex_ and the reader only readIndex_, except in reset(). Each side copies samples
 * first and publishes its index afterwards, so the other never sees a slot too early.
 */
#include "detection/common/SampleRingBuffer.h"

#include <algorithm>
#include <stdexcept>

namespace detection {

SampleRingBuffer::SampleRingBuffer() : storage_(kCapacity, 0.0f) {}

void SampleRingBuffer::write(const float* samples, std::size_t count)
{
    const std::int32_t write = writeIndex_.load(std::memory_order_relaxed);
    const std::int32_t read = readIndex_.load(std::memory_order_acquire);
    // One slot stays empty, so equal indices can only mean an empty buffer. With write at 65000
    // and read at 100, this gives -64901, and adding the capacity leaves 635 free.
    std::int32_t free = read - write - 1;
    if (free < 0)
        free += kCapacity;
    if (count > static_cast<std::size_t>(free) || count == 0)
        return;

    // A block may wrap: 600 samples written at 65000 put 536 at the end and 64 at the front, and
    // the index becomes 64.
    const auto first = std::min(count, static_cast<std::size_t>(kCapacity - write));
    std::copy_n(samples, first, storage_.data() + write);
    std::copy_n(samples + first, count - first, storage_.data());
    writeIndex_.store(static_cast<std::int32_t>((write + count) % kCapacity), std::memory_order_release);
}

std::int32_t SampleRingBuffer::available() const
{
    const std::int32_t write = writeIndex_.load(std::memory_order_acquire);
    const std::int32_t read = readIndex_.load(std::memory_order_relaxed);
    const std::int32_t waiting = write - read;
    return waiting < 0 ? waiting + kCapacity : waiting;
}

void SampleRingBuffer::read(float* destination, std::size_t count)
{
    if (count > static_cast<std::size_t>(available()))
        throw std::invalid_argument("'count' exceeds the available samples");
    if (count == 0)
        return;
    const std::int32_t read = readIndex_.load(std::memory_order_relaxed);
    const auto first = std::min(count, static_cast<std::size_t>(kCapacity - read));
    std::copy_n(storage_.data() + read, first, destination);
    std::copy_n(storage_.data(), count - first, destination + first);
    // Stored after the copies, because it hands the slots back to the writer, which may overwrite
    // them at once.
    readIndex_.store(static_cast<std::int32_t>((read + count) % kCapacity), std::memory_order_release);
}

void SampleRingBuffer::discardAll()
{
    readIndex_.store(writeIndex_.load(std::memory_order_acquire), std::memory_order_release);
}

void SampleRingBuffer::reset()
{
    readIndex_.store(0, std::memory_order_release);
    writeIndex_.store(0, std::memory_order_release);
}

} // namespace detection

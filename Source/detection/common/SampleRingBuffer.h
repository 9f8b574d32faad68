#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace detection {

// Single-producer, single-consumer queue of mono samples from the audio thread to the main
// thread. The writer never allocates, locks or waits; a block that does not fit is dropped whole.
class SampleRingBuffer {
public:
    static constexpr std::int32_t kCapacity = 65536;

    SampleRingBuffer();

    // Audio thread only. Drops the whole block when fewer than count slots are free.
    void write(const float* samples, std::size_t count);

    // Main thread only.
    std::int32_t available() const;
    // Main thread only; count must not exceed available().
    void read(float* destination, std::size_t count);
    // Main thread only: forgets every waiting sample.
    void discardAll();
    // Only while the writer is disabled: empties the buffer from both sides.
    void reset();

    std::int32_t capacity() const { return kCapacity; }

private:
    std::vector<float> storage_;
    // Main thread writes, audio thread reads; lock-free (release on store, acquire on load).
    std::atomic<std::int32_t> readIndex_{0};
    // Audio thread writes, main thread reads; lock-free (release on store, acquire on load).
    std::atomic<std::int32_t> writeIndex_{0};
};

} // namespace detection

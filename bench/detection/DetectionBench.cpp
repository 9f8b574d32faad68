#include "detection/SampleRingBuffer.h"

#include <benchmark/benchmark.h>
#include <vector>

static void ringBufferWrite512(benchmark::State& state)
{
    SampleRingBuffer ring;
    const std::vector<float> block(512, 0.25f);
    for (auto _ : state) {
        ring.write(block.data(), block.size());
        ring.discardAll();
    }
}
BENCHMARK(ringBufferWrite512);

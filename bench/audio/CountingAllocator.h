#pragma once

namespace bench {

// Heap allocations (malloc, calloc, realloc, aligned forms; operator new goes through malloc)
// made by the calling thread while counting is on. C libraries such as FluidSynth allocate
// with malloc, so counting operator new alone would miss them.
void startCountingAllocations();
long stopCountingAllocations();

} // namespace bench

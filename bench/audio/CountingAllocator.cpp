/*
 * Counts heap allocations per thread by defining the C allocation functions itself. Starting
 * resets the calling thread's total and stopping returns it; in between, each allocating call adds
 * one before it is forwarded.
 */
#include "CountingAllocator.h"

#include <cstddef>

extern "C" {
// Forwarding must use these names, because calling malloc from its own replacement would recurse.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

// Constant initialisers matter: malloc reads these, possibly before other initialisation has run.
thread_local bool counting = false;
thread_local long allocations = 0;

void count()
{
    if (counting) {
        ++allocations;
    }
}

} // namespace

namespace bench {

void startCountingAllocations()
{
    allocations = 0;
    counting = true;
}

long stopCountingAllocations()
{
    counting = false;
    return allocations;
}

} // namespace bench

// Replacements for the C allocator in this program, counting, then passing on to glibc.
extern "C" {

void* malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count_, std::size_t size)
{
    count();
    return __libc_calloc(count_, size);
}

// Counts as one allocation even when the block could be resized in place.
void* realloc(void* pointer, std::size_t size)
{
    count();
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    count();
    *result = __libc_memalign(alignment, size);
    return *result != nullptr ? 0 : 12;
}

void free(void* pointer)
{
    __libc_free(pointer);
}
}

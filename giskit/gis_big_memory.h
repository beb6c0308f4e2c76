#pragma once
// Memory for a layer's large arrays (its columns, its shape handles, its points). A layer keeps all
// its shapes in memory, and on the virtual machines this kit runs on a fault for every fresh 4 KB
// page costs more than the reading that fills it: blocks from 2 MB on are mapped on transparent
// huge pages, smaller ones come from the heap. Under AddressSanitizer everything is from the heap
// unless a test asks otherwise, so that its checks see every block.
#include <cstddef>
#include <new>

// Whether blocks from 2 MB on are mapped on huge pages (the default, but under AddressSanitizer) or
// taken from the heap like the others. The environment variable ZEQ_BIG_MEMORY ("mapped" or
// "heap") chooses for the whole process, so that a test runs both roads over the same input; it is
// read at the first block and holds until the process ends.
bool gisBigMemoryMapped();

// bytes of memory aligned for any type; raises std::bad_alloc when none can be had.
void* gisBigAllocate(size_t bytes);
// Gives back a block of bytes that gisBigAllocate returned.
void gisBigFree(void* block, size_t bytes) noexcept;

// The allocator of a layer's growing arrays.
template <class T> struct GisBigAllocator {
    using value_type = T;
    GisBigAllocator() = default;
    template <class U> GisBigAllocator(const GisBigAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(gisBigAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { gisBigFree(p, n * sizeof(T)); }
    friend bool operator==(const GisBigAllocator&, const GisBigAllocator&) { return true; }
};

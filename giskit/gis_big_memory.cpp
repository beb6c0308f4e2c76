#include "giskit/gis_big_memory.h"

#include <cstdint>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZEQ_BIG_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEQ_BIG_HEAP_ONLY 1
#endif
#endif

namespace {

constexpr size_t kHuge = size_t(2) << 20;

[[maybe_unused]] size_t mappedBytes(size_t bytes) {
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}

} // namespace

void* gisBigAllocate(size_t bytes) {
#ifndef ZEQ_BIG_HEAP_ONLY
    if (bytes >= kHuge) {
        // Twice the room, then the unaligned ends given back: huge pages need 2 MB alignment.
        const size_t size = mappedBytes(bytes);
        void* raw = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHuge - 1) & ~uintptr_t(kHuge - 1);
        if (aligned > start)
            munmap(raw, aligned - start);
        if (const uintptr_t tail = start + size + kHuge - (aligned + size))
            munmap(reinterpret_cast<void*>(aligned + size), tail);
        madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
#endif
    return ::operator new(bytes);
}

void gisBigFree(void* block, [[maybe_unused]] size_t bytes) noexcept {
    if (!block)
        return;
#ifndef ZEQ_BIG_HEAP_ONLY
    if (bytes >= kHuge) {
        munmap(block, mappedBytes(bytes));
        return;
    }
#endif
    ::operator delete(block);
}

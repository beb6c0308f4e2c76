/*
 * Allocates large blocks on 2 MB-aligned anonymous mappings advised for huge pages, and takes
 * smaller ones from the heap. Which of the two is used is fixed once per process. gisBigFree picks
 * the same route from the size and that fixed setting, so every block has to be freed with the
 * byte count it was allocated with.
 */
#include "giskit/gis_big_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang reports AddressSanitizer through __has_feature.
#define ZEQ_BIG_HEAP_FIRST 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEQ_BIG_HEAP_FIRST 1
#endif
#endif

namespace {

// 2 << 20 = 2097152 bytes, the huge-page size; the masks below need it to be a power of two.
constexpr size_t kHuge = size_t(2) << 20;

size_t mappedBytes(size_t bytes) {
    // Rounds up to a whole number of huge pages: 3 MB gives 4 MB, and exactly 2 MB stays 2 MB.
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}

#ifdef ZEQ_BIG_HEAP_FIRST
constexpr bool kMappedByDefault = false;
#else
constexpr bool kMappedByDefault = true;
#endif

} // namespace

bool gisBigMemoryMapped() {
    // The static local is set up once on first use; any value of ZEQ_BIG_MEMORY other than "heap"
    // or "mapped" falls back to the build default.
    static const bool mapped = [] {
        const char* road = std::getenv("ZEQ_BIG_MEMORY");
        if (road && std::strcmp(road, "heap") == 0)
            return false;
        if (road && std::strcmp(road, "mapped") == 0)
            return true;
        return kMappedByDefault;
    }();
    return mapped;
}

void* gisBigAllocate(size_t bytes) {
    if (bytes >= kHuge && gisBigMemoryMapped()) {
        // Twice the room, then the unaligned ends given back: huge pages need 2 MB alignment.
        const size_t size = mappedBytes(bytes);
        void* raw = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<uintptr_t>(raw);
        // Example: a start 1 MB past a 2 MB boundary rounds up to the next boundary. The 1 MB head
        // is unmapped, and the tail gets the rest of the extra 2 MB.
        const uintptr_t aligned = (start + kHuge - 1) & ~uintptr_t(kHuge - 1);
        if (aligned > start)
            munmap(raw, aligned - start);
        if (const uintptr_t tail = start + size + kHuge - (aligned + size))
            munmap(reinterpret_cast<void*>(aligned + size), tail);
        // madvise is only advice, and its result is ignored; the block is usable either way.
        madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
    return ::operator new(bytes);
}

void gisBigFree(void* block, size_t bytes) noexcept {
    if (!block)
        return;
    if (bytes >= kHuge && gisBigMemoryMapped()) {
        // Unmaps exactly the rounded size that stayed mapped after the ends were trimmed.
        munmap(block, mappedBytes(bytes));
        return;
    }
    ::operator delete(block);
}

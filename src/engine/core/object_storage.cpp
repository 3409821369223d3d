/*
 * Serves raw blocks from per-thread singly linked free lists, one list for each 16-byte size step
 * up to 2048 bytes. Allocate pops a block from the list of the rounded size or falls back to
 * operator new, and Free pushes it onto the list of the thread that frees it. No size is stored
 * with a block, so Free must get the byte count that Allocate was given.
 */
#include "engine/core/object_storage.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KV_OBJECT_STORAGE_DIRECT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_OBJECT_STORAGE_DIRECT 1
#endif
#endif

namespace Engine::ObjectStorage {

namespace {

constexpr std::size_t kGrain = 16;      // sizes are rounded up to this
constexpr std::size_t kLargest = 2048;  // larger blocks go straight to the heap
constexpr std::size_t kClasses = kLargest / kGrain;

struct FreeBlock {
    FreeBlock* next;
};

// Free blocks by size class. Trivially destructible on purpose: objects may still be freed
// while the thread (or the program) ends, after its other thread-locals are gone.
struct Pool {
    FreeBlock* heads[kClasses];
    Stats stats;
};

Pool& ThisThread() {
    thread_local constinit Pool pool{};
    return pool;
}

[[maybe_unused]] std::size_t ClassOf(std::size_t bytes) {
    // 1 to 16 bytes give class 0, 17 gives (17 + 15) / 16 - 1 = 1, and 2048 gives 127, the last
    // list. Zero would wrap around to a huge index, so callers raise it to 1 first.
    return (bytes + kGrain - 1) / kGrain - 1;
}

}  // namespace

Stats ThreadStats() {
    return ThisThread().stats;
}

bool KeepsBlocks() {
#ifdef KV_OBJECT_STORAGE_DIRECT
    return false;
#else
    return true;
#endif
}

void* Allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    Pool& pool = ThisThread();
#ifdef KV_OBJECT_STORAGE_DIRECT
    pool.stats.inUse += bytes;
    pool.stats.fromHeap += bytes;
    return ::operator new(bytes);
#else
    if (bytes > kLargest) {
        pool.stats.inUse += bytes;
        pool.stats.fromHeap += bytes;
        return ::operator new(bytes);
    }
    const std::size_t c = ClassOf(bytes);
    const std::size_t size = (c + 1) * kGrain;
    pool.stats.inUse += size;
    if (FreeBlock* b = pool.heads[c]) {
        pool.heads[c] = b->next;
        return b;
    }
    pool.stats.fromHeap += size;
    return ::operator new(size);
#endif
}

void Free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes == 0) bytes = 1;
    Pool& pool = ThisThread();
#ifdef KV_OBJECT_STORAGE_DIRECT
    pool.stats.inUse -= bytes;
    pool.stats.fromHeap -= bytes;
    ::operator delete(p);
#else
    if (bytes > kLargest) {
        pool.stats.inUse -= bytes;
        pool.stats.fromHeap -= bytes;
        ::operator delete(p);
        return;
    }
    const std::size_t c = ClassOf(bytes);
    pool.stats.inUse -= (c + 1) * kGrain;
    // The link is written into the freed block itself, so the lists need no memory of their own;
    // even the smallest block, 16 bytes, has room for it.
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.heads[c];
    pool.heads[c] = b;
#endif
}

}  // namespace Engine::ObjectStorage

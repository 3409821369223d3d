// Storage for the runtime's own objects (scene objects, components, life tokens): blocks freed
// by an object are kept by size and handed to the next object of that size, so objects made and
// destroyed over and over (hit effects, bullets) stop reaching the heap once their sizes have
// been seen. One pool per thread; a block may be freed on another thread than it came from.
// Kept blocks stay with their thread's pool (the peak of what was alive at once).
// Under AddressSanitizer every block goes straight to the heap, so that use after free is
// still caught.
#pragma once

#include <cstddef>

namespace Engine::ObjectStorage {

void* Allocate(std::size_t bytes);
void Free(void* p, std::size_t bytes) noexcept;

// This thread's figures, for measuring what objects hold: bytes handed out and not yet freed,
// and bytes the pool has taken from the heap (kept blocks included).
struct Stats {
    std::size_t inUse = 0;
    std::size_t fromHeap = 0;
};
Stats ThreadStats();

// False where every block goes straight to the heap (under AddressSanitizer).
bool KeepsBlocks();

// An allocator over the pool, for std::allocate_shared.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}  // NOLINT: rebinding
    T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const {
        return true;
    }
};

}  // namespace Engine::ObjectStorage

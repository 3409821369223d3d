// Replaces the global operator new/delete of the test program with malloc/free plus a scan
// of each released block while a FreedMemoryWatch is armed. Aligned forms are left to the
// standard library, which pairs them with aligned_alloc/free on its own.
#include "wallet/freed_memory_watch.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace KeystoreTest {

namespace {

std::atomic<bool> g_armed{false};
std::mutex g_mutex;
std::vector<std::string> g_patterns;  // read only while armed
// Fixed storage for hits, so recording one never allocates inside operator delete.
constexpr std::size_t kMaxHits = 64;
std::size_t g_hits[kMaxHits];
std::size_t g_hitCount = 0;

void Scan(void* p) {
    if (p == nullptr || !g_armed.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(g_mutex);
    if (!g_armed.load(std::memory_order_relaxed)) return;
    const std::size_t size = malloc_usable_size(p);
    for (std::size_t i = 0; i < g_patterns.size(); ++i) {
        const std::string& pat = g_patterns[i];
        if (pat.empty() || pat.size() > size) continue;
        if (memmem(p, size, pat.data(), pat.size()) != nullptr && g_hitCount < kMaxHits)
            g_hits[g_hitCount++] = i;
    }
}

void* Allocate(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

FreedMemoryWatch::FreedMemoryWatch(std::vector<std::string> patterns) {
    std::lock_guard lock(g_mutex);
    g_patterns.swap(patterns);  // the old (empty) list goes with `patterns`, unwatched
    g_hitCount = 0;
    g_armed = true;
}

FreedMemoryWatch::~FreedMemoryWatch() {
    std::vector<std::string> patterns;
    {
        std::lock_guard lock(g_mutex);
        g_armed = false;
        patterns.swap(g_patterns);
    }
    // `patterns` is released here, after disarming, so the scan never sees it.
}

std::vector<std::size_t> FreedMemoryWatch::Hits() const {
    std::lock_guard lock(g_mutex);
    return std::vector<std::size_t>(g_hits, g_hits + g_hitCount);
}

}  // namespace KeystoreTest

void* operator new(std::size_t size) {
    return KeystoreTest::Allocate(size);
}
void* operator new[](std::size_t size) {
    return KeystoreTest::Allocate(size);
}
void operator delete(void* p) noexcept {
    KeystoreTest::Scan(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    KeystoreTest::Scan(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    KeystoreTest::Scan(p);
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    KeystoreTest::Scan(p);
    std::free(p);
}

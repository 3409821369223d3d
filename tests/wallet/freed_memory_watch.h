// Watches every block released through operator delete while armed and records whether it
// still held one of the given byte patterns: a secret that was copied to the heap and not
// wiped before its memory went back to the allocator.
#pragma once

#include <string>
#include <vector>

namespace KeystoreTest {

class FreedMemoryWatch {
public:
    // Arms the watch for the lifetime of this object. Build the list before the call: a
    // braced list made in the call itself is released, unwiped, while the watch is armed.
    explicit FreedMemoryWatch(std::vector<std::string> patterns);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // Index of each pattern found in a released block, in order of release.
    std::vector<std::size_t> Hits() const;
};

}  // namespace KeystoreTest

// atomic_save_tool PATH CONTENT: saves CONTENT to PATH with SaveFileAtomically.
// atomic_save_tool --move-aside FILE TAG: moves FILE aside with MoveAside and prints where to.
// Exit status: 0 on success, else the errno value of the failure (its text goes to stderr).
#include <cstdio>

#include "engine/io/atomic_file.h"
#include "engine/io/move_aside.h"

// The tool runs under strace, and LeakSanitizer cannot work under ptrace: in sanitizer builds
// leak checking is switched off for this program only.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

int Status(const Engine::SaveResult& result) {
    if (result) return 0;
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return result.errorCode > 0 && result.errorCode < 255 ? result.errorCode : 254;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--move-aside") {
        const Engine::MoveAsideResult moved = Engine::MoveAside(argv[2], argv[3]);
        if (moved) std::printf("%s\n", moved.to.c_str());
        return Status(moved.status);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: atomic_save_tool PATH CONTENT | --move-aside FILE TAG\n");
        return 255;
    }
    return Status(Engine::SaveFileAtomically(argv[1], argv[2]));
}

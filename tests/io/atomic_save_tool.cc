// atomic_save_tool PATH CONTENT: saves CONTENT to PATH with SaveFileAtomically.
// Exit status: 0 on success, else the errno value of the failure (its text goes to stderr).
#include <cstdio>

#include "engine/io/atomic_file.h"

// The tool runs under strace, and LeakSanitizer cannot work under ptrace: in sanitizer builds
// leak checking is switched off for this program only.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: atomic_save_tool PATH CONTENT\n");
        return 255;
    }
    const Engine::SaveResult result = Engine::SaveFileAtomically(argv[1], argv[2]);
    if (result) return 0;
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return result.errorCode > 0 && result.errorCode < 255 ? result.errorCode : 254;
}

#include "engine/io/move_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Engine {

namespace {

constexpr int kMaxTries = 1000;

// 0, or the errno of the failure (EEXIST: `to` is taken).
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        // Still under its old name: take the new one back and report the move as failed.
        const int e = errno;
        ::unlink(to.c_str());
        return e;
    }
    return 0;
}

SaveResult Failure(std::string_view step, const std::filesystem::path& path, int code) {
    return SaveResult::Failure(
        code, std::string(step) + " " + path.string() + ": " + std::strerror(code));
}

}  // namespace

MoveAsideResult MoveAside(const std::filesystem::path& file, std::string_view tag) {
    MoveAsideResult result;
    for (int n = 1; n <= kMaxTries; ++n) {
        std::filesystem::path aside = file;
        aside += std::string(tag);
        if (n > 1) aside += "-" + std::to_string(n);
        const int e = RenameNoReplace(file, aside);
        if (e == EEXIST) continue;
        if (e != 0) {
            result.status = Failure("move aside", file, e);
            return result;
        }
        result.to = aside;
        const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            // The move has happened; a folder that cannot be synced only leaves it less durable.
            (void)::fsync(dirFd);
            ::close(dirFd);
        }
        return result;
    }
    result.status = Failure("move aside", file, EEXIST);
    return result;
}

}  // namespace Engine

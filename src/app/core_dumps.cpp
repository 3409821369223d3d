/*
 * Applies two independent process settings against core files and collects the reason for each one
 * that fails, so a failure of the first does not skip the second.
 */
#include "app/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace App {

std::string DisableCoreDumps() {
    std::string problems;
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0)
        problems += "RLIMIT_CORE: " + std::system_category().message(errno);
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        if (!problems.empty()) problems += "; ";
        problems += "PR_SET_DUMPABLE: " + std::system_category().message(errno);
    }
    return problems;
}

}  // namespace App

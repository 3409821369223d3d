/*
 * Turns core dumps off before the arguments are copied; a failure there only warns, and RunApp's
 * result becomes the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/core_dumps.h"

int main(int argc, char** argv) {
    if (const std::string failed = App::DisableCoreDumps(); !failed.empty())
        std::cerr << "keepvale: warning: core dumps could not be turned off (" << failed << ")\n";
    std::vector<std::string> args(argv + 1, argv + argc);
    return App::RunApp(args, std::cout, std::cerr);
}

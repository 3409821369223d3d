// The keepvale program: parses the command line, creates the engine, registers the scenes,
// loads the first one and drives frames headless (optionally from a script).
//
//   keepvale --headless [--data-dir DIR] [--scene NAME] [--script FILE] [--frames N] [--seed N]
//
// Exit codes: 0 a normal end (script finished, quit requested, frames run); 1 a script
// failed; 2 a bad command line or a mode that is not available.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/console.h"

namespace App {

struct Options {
    bool headless = false;
    std::optional<std::filesystem::path> dataDir;
    std::string scene = "Splash";
    std::optional<std::filesystem::path> script;
    std::optional<long long> frames;
    std::uint32_t seed = 5489u;
    bool help = false;
};

// Parses the arguments after the program name; on a bad argument returns none and writes
// the reason to `err`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err);

// The default persistent folder: $XDG_DATA_HOME/keepvale, else ~/.local/share/keepvale.
std::filesystem::path DefaultDataDir();

// Prints every console line to `out` as "[info] text", "[warning] text" or "[error] text",
// one per line, flushed; lines may come from any thread.
void PrintConsoleTo(Engine::Console& console, std::ostream& out);

// Runs the program; console lines and dumps go to `out`, failures to `err`.
int RunApp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace App

// The keepvale program: parses the command line, creates the engine, registers the scenes,
// loads the first one and runs it in a window, or headless (optionally from a script).
//
//   keepvale [--data-dir DIR] [--data DIR] [--scene NAME] [--frames N] [--seed N]
//   keepvale --headless [--data-dir DIR] [--data DIR] [--scene NAME] [--script FILE]
//            [--frames N] [--seed N]
//   keepvale --help | --script-help | --version
//
// Every option that takes a value also takes it as --name=value. --script needs --headless;
// --frames ends a windowed run too, after that many frames of the window.
//
// Exit codes: 0 a normal end (window closed, script finished, quit requested, frames run);
// 1 a script failed; 2 a bad command line, an unknown scene, data folders that cannot be
// found or created, or a damaged word list; 3 no display to open the window on; 4 the window, its
// OpenGL context or its UI back end could not be created; 5 a requested screenshot could not be
// written; 6 another keepvale is using the same data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/app_paths.h"
#include "engine/log/console.h"

namespace App {

struct Options {
    bool headless = false;
    std::optional<std::filesystem::path> dataDir;       // --data-dir: the player's files
    std::optional<std::filesystem::path> packagedData;  // --data: the game's own data
    std::string scene = "Splash";
    std::optional<std::filesystem::path> script;
    std::optional<long long> frames;
    std::uint32_t seed = 5489u;
    bool help = false;
    bool scriptHelp = false;  // --script-help: the commands a script may use
    bool version = false;
};

// Parses the arguments after the program name; on a bad argument returns none and writes
// the reason and the usage to `err`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err);

// The environment variable that points at the game's read-only data folder.
inline constexpr const char* kDataEnvVar = "KEEPVALE_DATA_DIR";

// Where the game's read-only data (the word list, the gameplay assets) was found, or why it
// was not.
struct DataLocation {
    std::filesystem::path folder;  // empty when none was found
    std::string error;             // why, when none was found
};

// Finds the game's read-only data folder. An explicit choice (`flag`, from --data, else
// $KEEPVALE_DATA_DIR) is the only place looked at; without one, the installed copy beside the
// executable (<exeDir>/../share/keepvale, as `cmake --install` lays it out) and then the build
// tree's copy (<exeDir>/data). A folder counts when it holds the word list.
DataLocation FindPackagedData(const std::optional<std::filesystem::path>& flag,
                              const Engine::AppPaths::EnvLookup& env,
                              const std::filesystem::path& exeDir);

// Checks the game data found: its word list must be the standard English BIP-39 list, byte
// for byte. Empty when it is; otherwise the reason, naming the file.
std::string VerifyPackagedData(const std::filesystem::path& folder);

// The folder of the running executable (empty when it cannot be read).
std::filesystem::path ExecutableDir();

// Prints every console line to `out` as "[info] text", "[warning] text" or "[error] text",
// one per line, flushed; lines may come from any thread.
void PrintConsoleTo(Engine::Console& console, std::ostream& out);

// Runs the program; console lines and dumps go to `out`, failures to `err`.
int RunApp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace App

/*
 * Takes the program from its arguments to an exit code. RunApp parses the options, finds and
 * checks the read-only data, settles the player's folder and takes its lock, and only then builds
 * the engine, registers the scenes and loads one. A refusal before that point writes a message to
 * the error stream and leaves no engine to shut down. The helpers report through their return
 * values and RunApp picks the exit code. The resolved paths and the folder claim are locals of
 * RunApp declared before the engine, so they stay valid while it runs.
 */
#include "app/app.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/app_config.h"
#include "app/data_folder.h"
#include "app/script_runner.h"
#include "engine/core/engine.h"
#include "engine/io/app_paths.h"
#include "engine/io/atomic_file.h"
#include "game/platform/audio.h"
#include "game/platform/install.h"
#include "game/wallet/word_list.h"
#include "scenes/registry.h"
#if KV_HAS_WINDOW
#include "app/windowed.h"
#endif

namespace App {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: keepvale [--data-dir DIR] [--data DIR] [--scene NAME] [--frames N] [--seed N]\n"
    "       keepvale --headless [--data-dir DIR] [--data DIR] [--scene NAME] [--script FILE]\n"
    "                [--frames N] [--seed N]\n"
    "       keepvale --help | --script-help | --version\n"
    "Without --headless the game opens its window. Options take their value as\n"
    "'--name value' or '--name=value'. --script-help lists the commands of a --script file.\n";

// The file every copy of the game's data holds.
constexpr const char* kDataMarker = "bip39-english.txt";

// The whole text must be the number. from_chars stops at the first character it cannot use, so
// "12x" leaves ptr short of end and fails; it also takes no leading space or plus sign. A number
// outside the range of N gives an error code: 4294967296 fails for a 32-bit unsigned N, and so
// does "-1".
template <class N>
bool ParseInt(const std::string& text, N& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

bool HoldsGameData(const fs::path& dir) {
    // With the error_code overload a missing or unreadable folder does not throw; it simply counts
    // as holding no data.
    std::error_code ec;
    return fs::is_regular_file(dir / kDataMarker, ec);
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::optional<std::string> joined;  // the value of "--name=value"
        // Splits at the first '=', so "--data=/a=b" becomes the option "--data" with the value
        // "/a=b". A short option such as -h is left whole.
        if (a.rfind("--", 0) == 0) {
            if (auto eq = a.find('='); eq != std::string::npos) {
                joined = a.substr(eq + 1);
                a.erase(eq);
            }
        }
        // Gets the value from the "=" part or else from the next argument, and then moves i so the
        // loop does not read that value as an option. The next argument is taken as it stands,
        // even if it begins with "--". An empty joined value, as in "--scene=", is an error and
        // does not fall back to the next argument.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (joined) {
                if (!joined->empty()) return *joined;
            } else if (i + 1 < args.size()) {
                return args[++i];
            }
            err << "keepvale: " << a << " needs " << what << "\n" << kUsage;
            return std::nullopt;
        };
        // Refuses a flag written with a value, such as "--headless=1", instead of dropping the
        // value unseen.
        auto noValue = [&]() {
            if (!joined) return true;
            err << "keepvale: " << a << " takes no value\n" << kUsage;
            return false;
        };
        if (a == "--headless") {
            if (!noValue()) return std::nullopt;
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            if (!noValue()) return std::nullopt;
            o.help = true;
        } else if (a == "--script-help") {
            if (!noValue()) return std::nullopt;
            o.scriptHelp = true;
        } else if (a == "--version") {
            if (!noValue()) return std::nullopt;
            o.version = true;
        } else if (a == "--data-dir") {
            auto v = value("a folder");
            if (!v) return std::nullopt;
            o.dataDir = *v;
        } else if (a == "--data") {
            auto v = value("a folder");
            if (!v) return std::nullopt;
            o.packagedData = *v;
        } else if (a == "--scene") {
            auto v = value("a scene name");
            if (!v) return std::nullopt;
            o.scene = *v;
        } else if (a == "--script") {
            auto v = value("a script file");
            if (!v) return std::nullopt;
            o.script = *v;
        } else if (a == "--frames") {
            auto v = value("a frame count");
            if (!v) return std::nullopt;
            long long n = 0;
            // A minus sign parses in a signed type, so negative counts need their own test; 0 is
            // accepted.
            if (!ParseInt(*v, n) || n < 0) {
                err << "keepvale: --frames needs a count of 0 or more, got '" << *v << "'\n"
                    << kUsage;
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--seed") {
            auto v = value("a number");
            if (!v) return std::nullopt;
            std::uint32_t n = 0;
            if (!ParseInt(*v, n)) {
                err << "keepvale: --seed needs a number from 0 to 4294967295, got '" << *v << "'\n"
                    << kUsage;
                return std::nullopt;
            }
            o.seed = n;
        } else {
            // Prints args[i], not a, because a has already lost its "=value" part.
            err << "keepvale: unknown argument '" << args[i] << "'\n" << kUsage;
            return std::nullopt;
        }
    }
    // Checked after the loop, so --script may stand before --headless on the command line.
    if (o.script && !o.headless) {
        // A script drives the game in game time, frame by frame, without a player.
        err << "keepvale: --script needs --headless\n" << kUsage;
        return std::nullopt;
    }
    return o;
}

DataLocation FindPackagedData(const std::optional<fs::path>& flag,
                              const Engine::AppPaths::EnvLookup& env, const fs::path& exeDir) {
    DataLocation found;
    // An explicit choice is honoured or refused, never silently replaced by another copy.
    std::optional<fs::path> chosen = flag;
    std::string how = "--data";
    if (!chosen) {
        // A variable set to an empty text counts as unset, and the search beside the executable
        // still takes place.
        if (auto v = env(kDataEnvVar); v && !v->empty()) {
            chosen = fs::path(*v);
            how = kDataEnvVar;
        }
    }
    if (chosen) {
        if (HoldsGameData(*chosen))
            found.folder = *chosen;
        else
            found.error = how + " points at " + chosen->string() + ", which holds no game data (" +
                          kDataMarker + " is missing)";
        return found;
    }
    std::vector<fs::path> candidates;
    // An empty exeDir must add no candidates: joined to an empty path, "data" would mean a folder
    // under the current directory.
    if (!exeDir.empty()) {
        // Folds the ".." parts by text alone, without reading the disk: /opt/bin/../share/keepvale
        // becomes /opt/share/keepvale, which also reads better in the error below.
        candidates.push_back((exeDir / KV_INSTALL_DATA_FROM_BIN).lexically_normal());
        candidates.push_back(exeDir / "data");
    }
    for (const fs::path& c : candidates)
        if (HoldsGameData(c)) {
            found.folder = c;
            return found;
        }
    found.error = "no game data found (looked in";
    for (std::size_t i = 0; i < candidates.size(); ++i)
        found.error += (i ? ", " : " ") + candidates[i].string();
    if (candidates.empty()) found.error += " nothing: the executable's folder is unknown";
    found.error += std::string(
                       "); install the game with cmake --install, or pass --data DIR or "
                       "set ") +
                   kDataEnvVar + " to a folder that holds " + kDataMarker;
    return found;
}

std::string VerifyPackagedData(const fs::path& folder) {
    const fs::path file = folder / kDataMarker;
    // The standard list is 13,116 bytes; anything far larger is not it.
    Engine::ReadResult text = Engine::ReadFile(file, 64 * 1024);
    if (!text) return "cannot read the word list " + file.string() + ": " + text.error;
    // An empty problem means the list passed. RunApp takes any text returned from here as a reason
    // to stop with code 2.
    if (std::string problem = Game::Wallet::EnglishWordListProblem(text.bytes); !problem.empty())
        return "the word list " + file.string() + " is damaged: " + problem +
               "; reinstall the game, or pass --data DIR or set " + kDataEnvVar +
               " to a folder with an intact copy";
    return {};
}

fs::path ExecutableDir() {
    std::error_code ec;
    // This Linux link names the running binary, so the result depends neither on the current
    // folder nor on how the program was typed.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

void PrintConsoleTo(Engine::Console& console, std::ostream& out) {
    // The listener outlives this call, so it shares ownership of the mutex. The stream is captured
    // by reference and must last as long as the listener can be called.
    auto printLock = std::make_shared<std::mutex>();
    console.SetListener([&out, printLock](const Engine::LogLine& line) {
        // Covers the whole line and its flush, so lines written by two threads cannot mix.
        std::lock_guard<std::mutex> lock(*printLock);
        out << '[' << Engine::Console::LevelName(line.level) << "] " << line.text << '\n';
        out.flush();
    });
}

int RunApp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<Options> parsed = ParseOptions(args, err);
    if (!parsed) return 2;
    const Options& opt = *parsed;
    // The three informational options answer before any folder is looked up, so they work without
    // game data and take no lock.
    if (opt.help) {
        out << kUsage;
        return 0;
    }
    if (opt.scriptHelp) {
        ScriptRunner::PrintCommands(out);
        return 0;
    }
    if (opt.version) {
        out << "keepvale " << KV_VERSION << "\n";
        return 0;
    }

    const Engine::AppPaths::EnvLookup env = Engine::AppPaths::ProcessEnvironment();
    const DataLocation packaged = FindPackagedData(opt.packagedData, env, ExecutableDir());
    if (packaged.folder.empty()) {
        err << "keepvale: " << packaged.error << "\n";
        return 2;
    }
    if (std::string damaged = VerifyPackagedData(packaged.folder); !damaged.empty()) {
        err << "keepvale: " << damaged << "\n";
        return 2;
    }
    // An optional lets the paths be built inside the try block, where the constructor may throw,
    // and still be used after it.
    std::optional<Engine::AppPaths> resolved;
    try {
        resolved.emplace(opt.dataDir, packaged.folder, env);
    } catch (const std::runtime_error& e) {
        err << "keepvale: " << e.what() << "\n";
        return 2;
    }
    const Engine::AppPaths& paths = *resolved;
    AppConfig config;
    config.headless = opt.headless;
    config.seed = opt.seed;
    config.dataDir = paths.PersistentDataPath();
    // Must come before ClaimDataFolder, which needs the folder to exist.
    if (auto made = paths.EnsurePersistentDataPath(); !made) {
        err << "keepvale: cannot create the data folder " << config.dataDir.string() << ": "
            << made.error << "\n";
        return 2;
    }
    // Held until the program ends; declared before the engine, so it outlives every save.
    const DataFolderClaim claim = ClaimDataFolder(config.dataDir);
    // Only a lock held by another run stops the start. When locking failed for some other reason
    // the game goes on, and LogClaim warns about it once the console prints.
    if (claim.lock.GetState() == Engine::FolderLock::State::HeldByAnother) {
        err << "keepvale: another keepvale is using the data folder " << config.dataDir.string()
            << "; close it first, or pass another --data-dir\n";
        return 6;
    }

    Engine::Engine engine(opt.seed);
    engine.SetService(std::make_shared<AppConfig>(config));
    // Set before LogClaim and the install steps, so that the lines they write are printed too.
    PrintConsoleTo(engine.console(), out);
    // Only a script reads the lines back (expect-log, wait-log); a run without one keeps
    // none, so a long session does not grow by every line it prints.
    if (!opt.script) engine.console().SetCapture(false);
    LogClaim(engine.console(), claim);
    Game::Platform::InstallPlatform(engine, paths);
    if (opt.headless) Game::Platform::InstallAudio(engine, nullptr);  // a recording null device
    Scenes::RegisterAll(engine);
    // Needs the scenes registered above, and comes before LoadScene so that a mistyped name ends
    // with the list of valid ones.
    if (!engine.HasScene(opt.scene)) {
        err << "keepvale: unknown scene '" << opt.scene << "'; the scenes are:";
        for (const std::string& name : engine.SceneNames()) err << " '" << name << "'";
        err << "\n";
        return 2;
    }

    if (!opt.headless) {
#if KV_HAS_WINDOW
        engine.LoadScene(opt.scene);
        const int rc = RunWindowed(engine, config, opt.frames);
        // The window's exit code is kept in rc while the hooks run, so they run for a failing code
        // as well.
        engine.RunQuitHooks();
        return rc;
#else
        err << "windowed mode is not built yet; use --headless\n";
        return 2;
#endif
    }

    engine.LoadScene(opt.scene);
    ScriptRunner runner(engine, out);
    // One frame first: the first scene is built and its start hooks have run.
    runner.RunFrames(1);

    int code = 0;
    if (opt.script) {
        ScriptResult r = runner.RunFile(*opt.script);
        if (!r.ok) {
            err << "keepvale: script " << opt.script->string();
            // A line of 0 means the failure belongs to no line, as when the script file cannot be
            // read.
            if (r.line > 0) err << ":" << r.line;
            err << ": " << r.message << "\n";
            // There is no early return here: a failed script still reaches the quit hooks and the
            // flush below.
            code = 1;
        } else if (opt.frames && !r.quit) {
            // These frames come on top of those the script ran. A script that asked to quit gets
            // none.
            runner.RunFrames(*opt.frames);
        }
    } else if (opt.frames) {
        // Counted after the first frame above, so --frames 10 gives 11 ticks unless the game quits
        // earlier.
        runner.RunFrames(*opt.frames);
    } else {
        // Until the game asks to quit, paced to real time.
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        const auto frame = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(ScriptRunner::kFrameSeconds));
        while (!engine.QuitRequested()) {
            engine.Tick(ScriptRunner::kFrameSeconds);
            // The target moves by a fixed step from the previous target, not from the current
            // time, so small oversleeps do not add up. After a slow frame the next targets lie in
            // the past, the sleeps return at once and the loop catches up.
            next += frame;
            std::this_thread::sleep_until(next);
        }
    }
    engine.RunQuitHooks();
    out.flush();
    return code;
}

}  // namespace App

#include "app/app.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "app/app_config.h"
#include "app/script_runner.h"
#include "engine/core/engine.h"
#include "engine/io/app_paths.h"
#include "game/platform/audio.h"
#include "game/platform/install.h"
#include "scenes/registry.h"
#if KV_HAS_WINDOW
#include "app/windowed.h"
#endif

namespace App {

namespace {

constexpr const char* kUsage =
    "usage: keepvale --headless [--data-dir DIR] [--scene NAME] [--script FILE] [--frames N] "
    "[--seed N]\n";

template <class N>
bool ParseInt(const std::string& text, N& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                err << "keepvale: " << a << " needs " << what << "\n" << kUsage;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--data-dir") {
            auto* v = value("a folder");
            if (!v) return std::nullopt;
            o.dataDir = *v;
        } else if (a == "--scene") {
            auto* v = value("a scene name");
            if (!v) return std::nullopt;
            o.scene = *v;
        } else if (a == "--script") {
            auto* v = value("a script file");
            if (!v) return std::nullopt;
            o.script = *v;
        } else if (a == "--frames") {
            auto* v = value("a frame count");
            if (!v) return std::nullopt;
            long long n = 0;
            if (!ParseInt(*v, n) || n < 0) {
                err << "keepvale: --frames needs a count of 0 or more, got '" << *v << "'\n";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--seed") {
            auto* v = value("a number");
            if (!v) return std::nullopt;
            std::uint32_t n = 0;
            if (!ParseInt(*v, n)) {
                err << "keepvale: --seed needs a number from 0 to 4294967295, got '" << *v << "'\n";
                return std::nullopt;
            }
            o.seed = n;
        } else {
            err << "keepvale: unknown argument '" << a << "'\n" << kUsage;
            return std::nullopt;
        }
    }
    return o;
}

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "keepvale";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "keepvale";
    return std::filesystem::current_path() / "keepvale-data";
}

void PrintConsoleTo(Engine::Console& console, std::ostream& out) {
    auto printLock = std::make_shared<std::mutex>();
    console.SetListener([&out, printLock](const Engine::LogLine& line) {
        std::lock_guard<std::mutex> lock(*printLock);
        out << '[' << Engine::Console::LevelName(line.level) << "] " << line.text << '\n';
        out.flush();
    });
}

int RunApp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<Options> parsed = ParseOptions(args, err);
    if (!parsed) return 2;
    const Options& opt = *parsed;
    if (opt.help) {
        out << kUsage;
        return 0;
    }

    AppConfig config;
    config.headless = opt.headless;
    config.seed = opt.seed;
    config.dataDir = opt.dataDir ? *opt.dataDir : DefaultDataDir();
    const Engine::AppPaths paths(config.dataDir, KV_PACKAGED_DATA_DIR);
    if (auto made = paths.EnsurePersistentDataPath(); !made) {
        err << "keepvale: cannot create the data folder " << config.dataDir.string() << ": "
            << made.error << "\n";
        return 2;
    }

    Engine::Engine engine(opt.seed);
    engine.SetService(std::make_shared<AppConfig>(config));
    PrintConsoleTo(engine.console(), out);
    Game::Platform::InstallPlatform(engine, paths);
    if (opt.headless) Game::Platform::InstallAudio(engine, nullptr);  // a recording null device
    Scenes::RegisterAll(engine);
    if (!engine.HasScene(opt.scene)) {
        err << "keepvale: unknown scene '" << opt.scene << "'\n";
        return 2;
    }

    if (!opt.headless) {
#if KV_HAS_WINDOW
        engine.LoadScene(opt.scene);
        const int rc = RunWindowed(engine, config);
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
            if (r.line > 0) err << ":" << r.line;
            err << ": " << r.message << "\n";
            code = 1;
        } else if (opt.frames && !r.quit) {
            runner.RunFrames(*opt.frames);
        }
    } else if (opt.frames) {
        runner.RunFrames(*opt.frames);
    } else {
        // Until the game asks to quit, paced to real time.
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        const auto frame = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(ScriptRunner::kFrameSeconds));
        while (!engine.QuitRequested()) {
            engine.Tick(ScriptRunner::kFrameSeconds);
            next += frame;
            std::this_thread::sleep_until(next);
        }
    }
    engine.RunQuitHooks();
    out.flush();
    return code;
}

}  // namespace App

// ScriptRunner: drives a running engine as a player would, one command per line.
//
// The commands are the table ScriptRunner::Commands() (name, arguments, one line of help,
// action); `keepvale --script-help` prints it, and the README's command table lists the same.
// Blank lines and lines starting with '#' are skipped. PATH is the "/"-separated name path
// of an object from its scene root (inactive objects included). For click, dump and
// expect-scene PATH is the rest of the line; for the other commands it is one word, or a
// "quoted" text when a name holds spaces. The first failing command ends the run. Controls
// that a player could not use (not interactable, inactive, or under a non-interactable canvas
// group) fail. Touch positions are screen pixels with the origin at the bottom-left.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace App {

struct ScriptResult {
    bool ok = true;
    bool quit = false;    // the script's quit command, or the game requested quit
    int line = 0;         // line of the failing command (1-based), 0 when ok
    std::string message;  // why it failed
};

class ScriptRunner;

// One script command: `name arguments` is how a line starts; the action gets the rest of the
// line, throws on a failure and returns false when the run must end (quit, or the game asked
// to quit).
struct ScriptCommand {
    std::string_view name;
    std::string_view arguments;  // e.g. "PATH on|off"; empty for none
    std::string_view help;
    bool (*action)(ScriptRunner& runner, std::string_view rest);
};

class ScriptRunner {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;
    static constexpr double kWaitLogTimeoutSeconds = 30.0;
    static constexpr double kWaitTextLimitSeconds = 60.0;

    ScriptRunner(Engine::Engine& engine, std::ostream& out) : engine_(engine), out_(out) {}

    // How long wait-log and wait-text wait on the wall clock before they fail; a test that
    // checks the failure shortens them.
    void SetWaitLimits(double logSeconds, double textSeconds) {
        waitLogSeconds_ = logSeconds;
        waitTextSeconds_ = textSeconds;
    }

    // Runs every command of the text in order; stops at the first failure or at quit.
    ScriptResult Run(std::string_view text);
    // Reads and runs a script file; a file that cannot be read fails at line 0.
    ScriptResult RunFile(const std::filesystem::path& file);

    // Runs `count` frames of 1/60 s, stopping early when the game requests quit.
    // Returns false when it stopped early.
    bool RunFrames(long long count);
    // Runs frames paced to the wall clock for `seconds`, or until `until` returns true.
    // Returns false when the game asked to quit.
    bool RunRealtime(double seconds, const std::function<bool()>& until);

    // Every command, in the order the help lists them.
    static std::span<const ScriptCommand> Commands();
    // The help for scripts: one line per command, then how paths are written.
    static void PrintCommands(std::ostream& out);

    // Writes the object at `path` and its subtree, one object per line.
    static void Dump(const Engine::SceneObject& object, std::ostream& out, int depth = 0);

private:
    // Runs one command line; throws ScriptFailure. Returns false when the run must end
    // (quit).
    bool Execute(std::string_view line);
    Engine::SceneObject& Resolve(std::string_view path) const;

    Engine::Engine& engine_;
    std::ostream& out_;
    double waitLogSeconds_ = kWaitLogTimeoutSeconds;
    double waitTextSeconds_ = kWaitTextLimitSeconds;
};

}  // namespace App

// ScriptRunner: drives a running engine as a player would, one command per line.
//
// clang-format off
//   click PATH            Button::Click, or a Toggle's click; fails when the control is not usable
//   type PATH TEXT        InputField::SetText(TEXT) (raises its change); TEXT is the rest of the line
//   toggle PATH on|off    Toggle::SetIsOn
//   select PATH INDEX     Dropdown::SetValue (INDEX must name an option)
//   slider PATH VALUE     Slider::SetValue
//   touch X Y PHASE [FINGER]  feeds TouchInput (screen pixels, origin bottom-left;
//                         PHASE began|moved|stationary|ended|canceled; FINGER default 0)
//   wait SECONDS          advances the clock in frames of 1/60 s (rounded up to whole frames)
//   frames N              runs N frames of 1/60 s
//   expect-log TEXT       fails unless a console line with exactly TEXT was written since the
//                         engine started; a leading "[info] ", "[warning] " or "[error] " also
//                         pins the level
//   expect-log-contains TEXT  the same, for a line that contains TEXT
//   expect-scene NAME     fails unless a scene of that name is loaded
//   expect-text PATH TEXT fails unless the object's Text label (or InputField, as shown:
//                         masked for passwords) reads exactly TEXT
//   dump PATH             writes the object and its subtree to the output
//   quit                  requests the application's quit and ends the script
// clang-format on
//
// Blank lines and lines starting with '#' are skipped. PATH is the "/"-separated name path
// of an object from its scene root (inactive objects included). For click and dump PATH is
// the rest of the line; for the other commands it is one word, or a "quoted" text when a
// name holds spaces. The first failing command ends the run. Controls that a player could
// not use (not interactable, inactive, or under a non-interactable canvas group) fail.
#pragma once

#include <functional>

#include <filesystem>
#include <iosfwd>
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

class ScriptRunner {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;
    static constexpr double kWaitLogTimeoutSeconds = 30.0;
    static constexpr double kWaitTextLimitSeconds = 60.0;

    ScriptRunner(Engine::Engine& engine, std::ostream& out) : engine_(engine), out_(out) {}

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

    // Writes the object at `path` and its subtree, one object per line.
    static void Dump(const Engine::SceneObject& object, std::ostream& out, int depth = 0);

private:
    // Runs one command line; throws ScriptFailure. Returns false when the run must end
    // (quit).
    bool Execute(std::string_view line);
    Engine::SceneObject& Resolve(std::string_view path) const;

    Engine::Engine& engine_;
    std::ostream& out_;
};

}  // namespace App

/*
 * Drives the engine from a text script, one command per line. Run cuts the text into lines,
 * Execute looks up the first word in the Commands table, and the matching action parses the rest
 * of the line and works on the engine through the runner it is given. A command that cannot do its
 * work throws, and Run turns that into a result with the line number; an action that returns false
 * ends the script as a quit. The engine ticks here only in RunFrames and RunRealtime, so other
 * commands act between frames.
 */
#include "app/script_runner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/input/touch.h"
#include "engine/text/ascii.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "game/frame/audio_source.h"
#include "game/frame/type_name.h"

namespace App {

namespace {

// Carries the text that ends up in ScriptResult::message. Run catches std::exception, so an
// exception thrown by game code during a command is reported in the same way.
struct ScriptFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Engine::Ascii::Trim;

// Takes one word, or a "quoted" text, off the front of `rest`.
std::string NextToken(std::string_view& rest) {
    // Callers take arguments by calling this repeatedly on the same view: from a "b c" d it gives
    // a, then b c, then d. With nothing left it returns an empty text, which ParseNumber and
    // Resolve reject, so a missing argument is noticed there.
    rest = Trim(rest);
    if (rest.empty()) return {};
    std::string token;
    if (rest.front() == '"') {
        // There is no escape for a quote inside quotes: the next one closes the text. What follows
        // it begins the next token, even without a space between.
        auto close = rest.find('"', 1);
        if (close == std::string_view::npos)
            throw ScriptFailure("unclosed quote in: " + std::string(rest));
        token = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
    } else {
        auto end = rest.find_first_of(" \t");
        token = std::string(rest.substr(0, end));
        // The last word has no blank after it and end is npos; removing more than the view holds
        // is undefined, hence the size.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    rest = Trim(rest);
    return token;
}

// The rest of the line as a path; surrounding quotes are optional.
std::string RestAsPath(std::string_view rest) {
    rest = Trim(rest);
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    return std::string(rest);
}

// The whole token must be the number, so "3x" and an empty token fail, and "1.5" fails as an int.
// For floating types from_chars also accepts "inf" and "nan", which is why wait and realtime test
// the result with isfinite.
template <class N>
N ParseNumber(const std::string& text, const char* what) {
    N value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw ScriptFailure(std::string("expected ") + what + ", got '" + text + "'");
    return value;
}

// Called once a command has taken its last argument, so that a surplus word fails the script
// instead of being ignored.
void RequireDone(std::string_view rest, const char* command) {
    if (!Trim(rest).empty())
        throw ScriptFailure(std::string("unexpected text after ") + command + ": '" +
                            std::string(Trim(rest)) + "'");
}

// A script may do only what a player could: acting on a control that is not interactable fails the
// script, where calling the control directly might hide the mistake.
void RequireUsable(const Engine::Selectable& control, const std::string& path, const char* kind) {
    if (!control.IsInteractable())
        throw ScriptFailure(std::string(kind) + " at '" + path + "' is not usable");
}

// The control of type T on `object` (at `path`), which a player must be able to use.
template <class T>
T& UsableControl(Engine::SceneObject& object, const std::string& path, const char* type,
                 const char* kind) {
    T* control = object.GetComponent<T>();
    if (!control) throw ScriptFailure("object at '" + path + "' has no " + type);
    RequireUsable(*control, path, kind);
    return *control;
}

Engine::TouchPhase ParsePhase(const std::string& word) {
    if (word == "began") return Engine::TouchPhase::Began;
    if (word == "moved") return Engine::TouchPhase::Moved;
    if (word == "stationary") return Engine::TouchPhase::Stationary;
    if (word == "ended") return Engine::TouchPhase::Ended;
    if (word == "canceled") return Engine::TouchPhase::Canceled;
    throw ScriptFailure("unknown touch phase '" + word +
                        "' (began|moved|stationary|ended|canceled)");
}

// Keeps a value on one line with its ends visible. A quote or backslash gets a backslash in front,
// and a line break is written as a backslash and the letter n, so a text of several lines cannot
// break up a dump.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The default stream format gives up to six significant digits without trailing zeros: 0.5 prints
// as 0.5, where std::to_string would give 0.500000.
std::string Num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Tries the known types in turn and the first match wins, so a type derived from another one
// listed here would have to be tested before its base. A component that matches none is shown by
// its class name alone.
std::string Describe(const Engine::Component& c) {
    using namespace Engine;
    auto usable = [](const Selectable& s) {
        return std::string(s.IsInteractable() ? "usable" : "unusable");
    };
    if (auto* rt = dynamic_cast<const RectTransform*>(&c)) {
        Rect r = rt->WorldRect();
        return "Rect(" + Num(r.x) + "," + Num(r.y) + " " + Num(r.width) + "x" + Num(r.height) + ")";
    }
    if (auto* t = dynamic_cast<const Text*>(&c)) return "Text(" + Quoted(t->text) + ")";
    if (auto* i = dynamic_cast<const Image*>(&c)) {
        std::string s = "Image(";
        if (!i->sprite.empty()) s += "sprite=" + Quoted(i->sprite) + " ";
        if (i->type == Image::Type::Filled) s += "fill=" + Num(i->fillAmount) + " ";
        // Each part above ends in a space, so the last one is cut off. With no parts the text ends
        // in "(" and stays as it is.
        if (s.back() == ' ') s.pop_back();
        return s + ")";
    }
    if (auto* g = dynamic_cast<const CanvasGroup*>(&c))
        return "CanvasGroup(alpha=" + Num(g->alpha) + (g->interactable ? "" : " not-interactable") +
               ")";
    if (auto* b = dynamic_cast<const Button*>(&c)) return "Button(" + usable(*b) + ")";
    if (auto* t = dynamic_cast<const Toggle*>(&c))
        return std::string("Toggle(") + (t->isOn() ? "on" : "off") + " " + usable(*t) + ")";
    if (auto* s = dynamic_cast<const Slider*>(&c))
        return "Slider(value=" + Num(s->value()) + " range=" + Num(s->minValue) + ".." +
               Num(s->maxValue) + " " + usable(*s) + ")";
    if (auto* f = dynamic_cast<const InputField*>(&c)) {
        // Uses the text as displayed, so a dump shows a password field masked.
        std::string s = "InputField(" + Quoted(f->DisplayText());
        if (f->contentType == InputField::ContentType::Password) s += " password";
        return s + " " + usable(*f) + ")";
    }
    if (auto* d = dynamic_cast<const Dropdown*>(&c)) {
        // The value is checked against the list before it is used as an index; with an empty list,
        // or a value outside it, the caption stays empty.
        std::string caption = d->value() >= 0 && d->value() < static_cast<int>(d->options.size())
                                  ? d->options[d->value()].text
                                  : std::string();
        return "Dropdown(value=" + std::to_string(d->value()) + " " + Quoted(caption) +
               " options=" + std::to_string(d->options.size()) + " " + usable(*d) + ")";
    }
    if (auto* a = dynamic_cast<const AudioSource*>(&c))
        return "AudioSource(" + (a->clip ? Quoted(a->clip->name) : std::string("no clip")) +
               " volume=" + Num(a->volume) + (a->loop ? " loop" : "") + ")";
    if (auto* cv = dynamic_cast<const Canvas*>(&c))
        return "Canvas(order=" + std::to_string(cv->sortingOrder) + ")";
    // typeid on a reference to a polymorphic object gives its real type, so a component defined by
    // the game prints its own class name.
    return Assets::Scripts::SimpleName(Assets::Scripts::DemangledName(typeid(c)));
}

}  // namespace

// Writes one line per object, indented by two spaces per level, and then does the same for its
// children. Inactive objects and disabled components are printed with a mark, so a dump also shows
// what a player cannot see.
void ScriptRunner::Dump(const Engine::SceneObject& object, std::ostream& out, int depth) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << object.name();
    if (!object.activeSelf()) out << " [inactive]";
    bool first = true;
    for (const auto& c : object.components()) {
        out << (first ? ": " : ", ") << Describe(*c);
        if (!c->enabled()) out << " [disabled]";
        first = false;
    }
    out << '\n';
    // A child queued for destruction is still in the list of children, so it is left out here by
    // its flag.
    for (const Engine::SceneObject* child : object.transform().children())
        if (!child->IsDestroyQueued()) Dump(*child, out, depth + 1);
}

// Either returns a live object or throws, so the actions use the reference without a test. The
// reference is meant for use within one command, since a later frame may destroy the object.
Engine::SceneObject& ScriptRunner::Resolve(std::string_view path) const {
    if (path.empty()) throw ScriptFailure("missing object path");
    Engine::SceneObject* o = engine_.FindPath(path);
    if (!o) throw ScriptFailure("no object at path '" + std::string(path) + "'");
    return *o;
}

bool ScriptRunner::RunFrames(long long count) {
    for (long long i = 0; i < count; ++i) {
        // Tested before each tick, so no further frame runs once the game has asked to quit. The
        // return below covers a quit raised in the last frame, and with a count of 0 it just
        // reports the current state.
        if (engine_.QuitRequested()) return false;
        engine_.Tick(kFrameSeconds);
    }
    return !engine_.QuitRequested();
}

// Ends when the time is up, when the game quits or when until holds. The return value tells only
// whether the game is still running, so a caller that waits for a condition has to test it again
// afterwards.
bool ScriptRunner::RunRealtime(double seconds, const std::function<bool()>& until) {
    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kFrameSeconds));
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    auto next = Clock::now();
    // The limit is checked between frames, so a long frame can overrun it, and a duration of 0
    // runs no frame.
    while (Clock::now() < end) {
        if (engine_.QuitRequested()) return false;
        engine_.Tick(kFrameSeconds);
        // Tested right after the tick, so a change made in this frame ends the wait without
        // another sleep. An empty function means there is no condition, as the realtime command
        // passes it.
        if (until && until()) break;
        next += frame;
        // Sleeping until a target that moves in fixed steps keeps the average rate steady; a
        // target already past returns at once.
        std::this_thread::sleep_until(next);
    }
    return !engine_.QuitRequested();
}

// Every script command, in the order `--script-help` and the README list them. An action gets
// the line after the command's name and returns false when the run must end (quit).
std::span<const ScriptCommand> ScriptRunner::Commands() {
    using Engine::SceneObject;
    // The text the label (or the input field, as shown: masked for passwords) reads, or none
    // when the object has neither.
    static constexpr auto shownText = [](const SceneObject& o) -> std::optional<std::string> {
        // The label comes first, so an object that has both components is judged by its Text.
        if (auto* t = o.GetComponent<Engine::Text>()) return t->text;
        if (auto* f = o.GetComponent<Engine::InputField>()) return f->DisplayText();
        return std::nullopt;
    };
    static constexpr auto expectLog = [](ScriptRunner& r, std::string_view rest, bool exact) {
        std::string_view text = Trim(rest);
        std::optional<Engine::LogLevel> level;
        for (auto l :
             {Engine::LogLevel::Info, Engine::LogLevel::Warning, Engine::LogLevel::Error}) {
            std::string prefix = std::string("[") + Engine::Console::LevelName(l) + "] ";
            // "[warning] Low gold" pins the level to Warning and leaves "Low gold" to search for.
            // Without such a prefix a line of any level can match.
            if (text.substr(0, prefix.size()) == prefix) {
                level = l;
                text.remove_prefix(prefix.size());
            }
        }
        // Looks through the lines the console has captured, not only those since the last command.
        // That capture is why RunApp leaves it switched on when there is a script.
        for (const Engine::LogLine& l : r.engine_.console().Lines()) {
            if (level && l.level != *level) continue;
            if (exact ? l.text == text : l.text.find(text) != std::string::npos) return true;
        }
        throw ScriptFailure(std::string("expected a console line ") + (exact ? "" : "containing ") +
                            Quoted(text) + ", none was written");
    };

    // The table is static, so the returned span stays valid after the call. The actions capture
    // nothing and get the runner as an argument, which lets every ScriptRunner share this one
    // table.
    static const ScriptCommand commands[] = {
        {"click", "PATH",
         "clicks the object's Button (or flips its Toggle) as a player's tap would",
         [](ScriptRunner& r, std::string_view rest) {
             std::string path = RestAsPath(rest);
             SceneObject& o = r.Resolve(path);
             // An object with both components is clicked as a Button.
             if (auto* b = o.GetComponent<Engine::Button>()) {
                 RequireUsable(*b, path, "button");
                 b->Click();
             } else if (auto* t = o.GetComponent<Engine::Toggle>()) {
                 RequireUsable(*t, path, "toggle");
                 t->Click();
             } else {
                 throw ScriptFailure("object at '" + path + "' has no Button or Toggle to click");
             }
             return true;
         }},
        {"type", "PATH TEXT",
         "sets the InputField's text to TEXT (the rest of the line) and raises its change",
         [](ScriptRunner& r, std::string_view rest) {
             std::string path = NextToken(rest);
             // NextToken has already trimmed the rest, so blanks before TEXT are dropped, while
             // quotes in it are typed as they stand. With no TEXT the field is set to an empty
             // text.
             UsableControl<Engine::InputField>(r.Resolve(path), path, "InputField", "input field")
                 .SetText(std::string(rest));
             return true;
         }},
        {"toggle", "PATH on|off", "sets the Toggle",
         [](ScriptRunner& r, std::string_view rest) {
             std::string path = NextToken(rest);
             std::string state = NextToken(rest);
             RequireDone(rest, "toggle");
             auto* t = r.Resolve(path).GetComponent<Engine::Toggle>();
             if (!t) throw ScriptFailure("object at '" + path + "' has no Toggle");
             if (state != "on" && state != "off")
                 throw ScriptFailure("toggle expects on or off, got '" + state + "'");
             RequireUsable(*t, path, "toggle");
             // Sets the state instead of flipping it as click does, so repeating the command
             // leaves the Toggle where it was.
             t->SetIsOn(state == "on");
             return true;
         }},
        {"select", "PATH INDEX", "picks option INDEX (0-based) of the Dropdown",
         [](ScriptRunner& r, std::string_view rest) {
             std::string path = NextToken(rest);
             int index = ParseNumber<int>(NextToken(rest), "an option index");
             RequireDone(rest, "select");
             auto& d =
                 UsableControl<Engine::Dropdown>(r.Resolve(path), path, "Dropdown", "dropdown");
             // With three options, 0 to 2 pass. The cast to int keeps the comparison signed.
             if (index < 0 || index >= static_cast<int>(d.options.size()))
                 throw ScriptFailure("dropdown at '" + path + "' has no option " +
                                     std::to_string(index) + " (it has " +
                                     std::to_string(d.options.size()) + ")");
             d.SetValue(index);
             return true;
         }},
        {"slider", "PATH VALUE", "sets the Slider's value",
         [](ScriptRunner& r, std::string_view rest) {
             std::string path = NextToken(rest);
             float value = ParseNumber<float>(NextToken(rest), "a number");
             RequireDone(rest, "slider");
             UsableControl<Engine::Slider>(r.Resolve(path), path, "Slider", "slider")
                 .SetValue(value);
             return true;
         }},
        {"touch", "X Y PHASE [FINGER]",
         "feeds a finger to the touch list: screen pixels, origin bottom-left; PHASE began, "
         "moved, stationary, ended or canceled; FINGER default 0",
         [](ScriptRunner& r, std::string_view rest) {
             Engine::Touch t;
             t.position.x = ParseNumber<float>(NextToken(rest), "an x position");
             t.position.y = ParseNumber<float>(NextToken(rest), "a y position");
             t.phase = ParsePhase(NextToken(rest));
             // The finger is optional, so a number is parsed only when something is left on the
             // line; otherwise the Touch keeps its default.
             if (!Trim(rest).empty()) t.fingerId = ParseNumber<int>(NextToken(rest), "a finger id");
             RequireDone(rest, "touch");
             // Runs no frame by itself. A gesture therefore takes several touch lines with frames
             // or wait between them.
             Engine::TouchInput::Of(r.engine_).Feed(t);
             return true;
         }},
        {"wait", "SECONDS", "runs frames of 1/60 s until SECONDS have passed (whole frames)",
         [](ScriptRunner& r, std::string_view rest) {
             float seconds = ParseNumber<float>(NextToken(rest), "seconds");
             RequireDone(rest, "wait");
             if (!std::isfinite(seconds) || seconds < 0)
                 throw ScriptFailure("wait needs a duration of 0 or more seconds");
             // A count beyond the range of frames runs as long as there are frames.
             const double frames = std::ceil(seconds / kFrameSeconds - 1e-4);
             // Converting a double beyond the range of long long is undefined, and that range ends
             // near 9.22e18, so anything from 9e18 up takes the largest count directly.
             return r.RunFrames(frames >= 9e18 ? std::numeric_limits<long long>::max()
                                               : static_cast<long long>(frames));
         }},
        {"frames", "N", "runs N frames",
         [](ScriptRunner& r, std::string_view rest) {
             long long n = ParseNumber<long long>(NextToken(rest), "a frame count");
             RequireDone(rest, "frames");
             if (n < 0) throw ScriptFailure("frames needs a count of 0 or more");
             return r.RunFrames(n);
         }},
        // Frames paced to the wall clock, as the real game loop runs them: work that other
        // threads do in real time (the cloud service, the network) gets its time.
        {"realtime", "SECONDS",
         "runs frames paced to the wall clock for SECONDS, so other threads' work gets its time",
         [](ScriptRunner& r, std::string_view rest) {
             float seconds = ParseNumber<float>(NextToken(rest), "seconds");
             RequireDone(rest, "realtime");
             if (!std::isfinite(seconds) || seconds < 0)
                 throw ScriptFailure("realtime needs a duration of 0 or more seconds");
             // Capped at about 30 years, so the clock's end time stays in its range.
             return r.RunRealtime(std::min(static_cast<double>(seconds), 1e9), {});
         }},
        // The object may appear meanwhile (a scene still loading). Frames are paced to the
        // wall clock, so a text that another thread's work sets (a service's answer) gets its
        // time on a fast build as on a slow one.
        {"wait-text", "PATH TEXT",
         "runs real-time paced frames until the object's label (or input field as shown) reads "
         "TEXT; fails after 60 s",
         [](ScriptRunner& r, std::string_view rest) {
             std::string path = NextToken(rest);
             std::string want(Trim(rest));
             // Looks the path up afresh on each test, because frames run in between and may create
             // or destroy the object. An object with neither Text nor InputField gives no value,
             // which does not equal any wanted text.
             auto reads = [&] {
                 const SceneObject* o = r.engine_.FindPath(path);
                 return o && shownText(*o) == want;
             };
             // A text that already reads as wanted costs no frame.
             if (reads()) return true;
             bool running = r.RunRealtime(r.waitTextSeconds_, reads);
             // The text is judged before the quit. If it was reached in the same frame in which
             // the game quit, the command has succeeded and returns false only to end the run; if
             // it was not reached, a quit ends the script without a failure and only a timeout
             // throws.
             if (!reads()) {
                 if (!running) return false;
                 throw ScriptFailure("text at '" + path + "' did not read " + Quoted(want) +
                                     " within " +
                                     std::to_string(static_cast<int>(r.waitTextSeconds_)) + " s");
             }
             return running;
         }},
        {"wait-log", "TEXT",
         "runs real-time paced frames until a console line containing TEXT is written; fails "
         "after 30 s",
         [](ScriptRunner& r, std::string_view rest) {
             std::string text(Trim(rest));
             // An empty text is contained in every line, so the wait would prove nothing.
             if (text.empty()) throw ScriptFailure("wait-log needs a text");
             auto seen = [&] {
                 for (const Engine::LogLine& l : r.engine_.console().Lines())
                     if (l.text.find(text) != std::string::npos) return true;
                 return false;
             };
             // Lines written before this command count too, so an older line with the same text
             // ends the wait at once.
             if (seen()) return true;
             bool running = r.RunRealtime(r.waitLogSeconds_, seen);
             // Follows the order used by wait-text: a line that was seen counts even if the game
             // quit in that frame, and a quit without it is not a failure.
             if (!seen()) {
                 if (!running) return false;
                 throw ScriptFailure("no console line containing " + Quoted(text) + " within " +
                                     std::to_string(static_cast<int>(r.waitLogSeconds_)) +
                                     " s");
             }
             return running;
         }},
        {"expect-log", "TEXT",
         "fails unless a console line reads exactly TEXT; a leading \"[info] \", \"[warning] \" "
         "or \"[error] \" also pins the level",
         [](ScriptRunner& r, std::string_view rest) { return expectLog(r, rest, true); }},
        {"expect-log-contains", "TEXT", "the same, for a line that contains TEXT",
         [](ScriptRunner& r, std::string_view rest) { return expectLog(r, rest, false); }},
        {"expect-scene", "NAME", "fails unless a scene of that name is loaded",
         [](ScriptRunner& r, std::string_view rest) {
             std::string name = RestAsPath(rest);
             // Checks the scenes loaded at this moment and runs no frame, so a scene that is still
             // loading fails here.
             if (!r.engine_.IsSceneLoaded(name)) {
                 std::string loaded;
                 for (const auto& sc : r.engine_.LoadedScenes())
                     loaded += (loaded.empty() ? "" : ", ") + Quoted(sc.name());
                 throw ScriptFailure("expected scene " + Quoted(name) +
                                     " to be loaded; loaded: " + loaded);
             }
             return true;
         }},
        {"expect-text", "PATH TEXT",
         "fails unless the object's label (or input field as shown, masked for passwords) "
         "reads exactly TEXT",
         [](ScriptRunner& r, std::string_view rest) {
             std::string path = NextToken(rest);
             std::string_view want = Trim(rest);
             // Unlike wait-text this does not wait: a missing object fails in Resolve, and the
             // text must match now.
             std::optional<std::string> got = shownText(r.Resolve(path));
             if (!got) throw ScriptFailure("object at '" + path + "' has no Text or InputField");
             if (*got != want)
                 throw ScriptFailure("text at '" + path + "' is " + Quoted(*got) + ", expected " +
                                     Quoted(want));
             return true;
         }},
        {"dump", "PATH", "prints the object and its subtree with its components' key values",
         [](ScriptRunner& r, std::string_view rest) {
             Dump(r.Resolve(RestAsPath(rest)), r.out_);
             r.out_.flush();
             return true;
         }},
        {"quit", "", "asks the game to quit and ends the script",
         [](ScriptRunner& r, std::string_view rest) {
             RequireDone(rest, "quit");
             // Quit makes the request and the false return stops the script. Run records it as
             // quit, so RunApp adds no --frames after it.
             r.engine_.Quit();
             return false;
         }},
    };
    return commands;
}

void ScriptRunner::PrintCommands(std::ostream& out) {
    std::size_t width = 0;
    // Measures the widest "name arguments" pair, with 1 for the space between: "toggle PATH
    // on|off" counts 6 + 1 + 11 = 18.
    for (const ScriptCommand& c : Commands())
        width = std::max(width, c.name.size() + 1 + c.arguments.size());
    out << "Script commands (one per line; blank lines and lines starting with '#' are "
           "skipped):\n";
    for (const ScriptCommand& c : Commands()) {
        std::string usage(c.name);
        if (!c.arguments.empty()) {
            usage += ' ';  // piece by piece: GCC 12 warns falsely (-Wrestrict) on " " + string
            usage += c.arguments;
        }
        // Cannot go below zero, since no usage is longer than width; the 2 added keeps a gap
        // before the help text even on the longest one.
        out << "  " << usage << std::string(width + 2 - usage.size(), ' ') << c.help << '\n';
    }
    out << "PATH is the \"/\"-separated name path of an object from its scene root; for click, "
           "dump and\nexpect-scene it is the rest of the line, elsewhere one word or a \"quoted "
           "text\".\n";
}

bool ScriptRunner::Execute(std::string_view line) {
    std::string_view rest = line;
    const std::string name = NextToken(rest);
    for (const ScriptCommand& c : Commands())
        if (c.name == name) return c.action(*this, rest);
    throw ScriptFailure("unknown command '" + name + "'");
}

ScriptResult ScriptRunner::Run(std::string_view text) {
    ScriptResult result;
    int number = 0;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = Trim(text.substr(0, nl));
        // A last line without a line break gives npos; substr then takes all that is left, and
        // removing the full size ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Counted before blank and comment lines are skipped, so the number in an error is the one
        // an editor shows, starting at 1.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        try {
            // Stops at the first command that returns false; the lines after it are not read, so
            // mistakes in them go unreported.
            if (!Execute(line)) {
                result.quit = true;
                return result;
            }
        } catch (const std::exception& e) {
            result.ok = false;
            result.line = number;
            result.message = e.what();
            return result;
        }
    }
    return result;
}

ScriptResult ScriptRunner::RunFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ScriptResult r;
        r.ok = false;
        // No line number is set, as no line was read, and RunApp then names only the file.
        r.message = "cannot read script " + file.string();
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Run works on a view of this temporary string, which lives until the full expression ends and
    // so until Run has returned.
    return Run(text.str());
}

}  // namespace App

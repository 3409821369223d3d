/*
 * Drives a script runner against a live engine holding one small form, and checks both what
 * scripts do to the controls and the exact messages they fail with. The fixture loads the form and
 * runs one frame. Its Run helper then hands a script to a fresh runner on that same engine, so
 * control state, console lines and dump output carry over between Run calls within a test, while
 * line numbers start again at 1. Waiting commands are tested against frame hooks and worker
 * threads. A last test, which needs no engine, compares the runner's command list with the README
 * table and the help text.
 */
#include "app/script_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/touch.h"
#include "engine/ui/controls.h"

namespace {

// A small screen with one control of each kind.
class ScriptRunnerTest : public ::testing::Test {
protected:
    // The two console lines and the initial control values set here are what the log, dump and
    // scene tests compare against, so a change to the form's names, options or order can break
    // tests that never mention SetUp.
    void SetUp() override {
        engine.RegisterScene("Form", [this](Engine::Engine& e) {
            auto& root = e.CreateObject("Canvas");
            root.AddComponent<Engine::Canvas>();
            auto& button = e.CreateObject("Ok", &root).AddComponent<Engine::Button>();
            button.onClick.AddListener([this] { ++clicks; });
            // Locked and Hidden exist for the refusal and dump tests: one is an active button that
            // can't be used, the other an inactive object with no component added.
            e.CreateObject("Locked", &root).AddComponent<Engine::Button>().interactable = false;
            e.CreateObject("Hidden", &root).SetActive(false);
            e.CreateObject("Remember", &root).AddComponent<Engine::Toggle>();
            auto& name = e.CreateObject("Name", &root).AddComponent<Engine::InputField>();
            name.onValueChanged.AddListener([this](const std::string& t) { typed = t; });
            e.CreateObject("Password", &root).AddComponent<Engine::InputField>().contentType =
                Engine::InputField::ContentType::Password;
            auto& dd = e.CreateObject("Choice", &root).AddComponent<Engine::Dropdown>();
            dd.AddOptions({"one", "two", "three"});
            e.CreateObject("Volume", &root).AddComponent<Engine::Slider>();
            e.CreateObject("Title Label", &root).AddComponent<Engine::Text>().text = "Hello";
            e.console().Info("form ready");
            e.console().Warning("careful");
        });
        engine.LoadScene("Form");
        engine.Tick(1.0f / 60);
    }
    // `waitLimit`: how long wait-log and wait-text wait on the wall clock before they fail.
    App::ScriptResult Run(const std::string& script, double waitLimit = 30.0) {
        // The runner lives for one script only. Anything a later Run in the same test still sees,
        // such as a typed password or a counted click, is kept by the engine and the fixture.
        App::ScriptRunner runner(engine, out);
        runner.SetWaitLimits(waitLimit, waitLimit);
        return runner.Run(script);
    }
    template <class T>
    T& Get(const char* path) {
        // Neither pointer is checked, so the path must name an existing object that carries a T. A
        // typo in a path crashes the test rather than failing it.
        return *engine.FindPath(path)->GetComponent<T>();
    }
    Engine::Engine engine;
    std::ostringstream out;
    int clicks = 0;
    std::string typed;
};

TEST_F(ScriptRunnerTest, ControlCommandsActThroughThePlayersEntryPoints) {
    auto r = Run(R"(# comments and blank lines are skipped

click Canvas/Ok
click Canvas/Remember
type Canvas/Name  Alice Smith
type Canvas/Password hunter2
toggle Canvas/Remember off
select Canvas/Choice 2
slider Canvas/Volume 0.25
)");
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    EXPECT_FALSE(r.quit);
    EXPECT_EQ(clicks, 1);
    // The script has two spaces before Alice. Both are dropped as separator, while the single
    // space inside the text is kept.
    EXPECT_EQ(typed, "Alice Smith") << "TEXT is the rest of the line";
    EXPECT_EQ(Get<Engine::InputField>("Canvas/Password").text(), "hunter2");
    // The earlier click had switched Remember on, so reading off here shows that the toggle
    // command itself took effect and not just that the control kept its starting value.
    EXPECT_FALSE(Get<Engine::Toggle>("Canvas/Remember").isOn());
    EXPECT_EQ(Get<Engine::Dropdown>("Canvas/Choice").value(), 2);
    EXPECT_FLOAT_EQ(Get<Engine::Slider>("Canvas/Volume").value(), 0.25f);
}

TEST_F(ScriptRunnerTest, WaitAndFramesAdvanceTheClockInSixtiethsOfASecond) {
    auto start = engine.time().frameCount;
    ASSERT_TRUE(Run("wait 1\nframes 3\nwait 0.01\n").ok);
    // wait 1 gives 60 frames and frames 3 gives three. wait 0.01 is only 0.6 of a frame but still
    // runs a whole one, so a short wait rounds up: 64 in all.
    EXPECT_EQ(engine.time().frameCount - start, 60 + 3 + 1);
}

TEST_F(ScriptRunnerTest, RealtimeRunsFramesPacedToTheWallClock) {
    const auto start = engine.time().frameCount;
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(Run("realtime 0.1\n").ok);
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(100));
    const auto ran = engine.time().frameCount - start;
    // At 1/60 s a frame, 0.1 s holds about six. The bounds are wide, from 1 to 12, so that a slow
    // machine passes while an unpaced loop, which would run far more, does not.
    EXPECT_GE(ran, 1);
    EXPECT_LE(ran, 12) << "about one frame each 1/60 s, not as fast as they go";
}

TEST_F(ScriptRunnerTest, WaitLogRunsFramesUntilAnotherThreadsWorkIsLogged) {
    // A line written from another thread after a real-time delay, as a service's answer is.
    std::thread worker([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        engine.console().Info("answer arrived");
    });
    auto r = Run("wait-log answer\nrealtime 0.05\n");
    // Joined before any check: destroying a std::thread that is still joinable terminates the
    // process, so no ASSERT that could return early may stand between the thread's start and this
    // line.
    worker.join();
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_GT(engine.time().frameCount, 3) << "frames ran while waiting";
}

TEST_F(ScriptRunnerTest, WaitTextRunsFramesUntilALabelReadsTheText) {
    auto& label = engine.CreateObject("Later").AddComponent<Engine::Text>();
    int frames = 0;
    // The hook stays registered after the first script, so it goes on counting during the second
    // one. Comparing with == makes it set the label just once.
    engine.AddLateHook([&] {
        if (++frames == 30) label.text = "ready";
    });
    auto ok = Run("wait-text Later ready\n");
    EXPECT_TRUE(ok.ok) << ok.message;
    // Exactly 30 means the wait ended on the very frame in which the label changed. This has to be
    // read before the next Run, whose frames raise the counter further.
    EXPECT_EQ(frames, 30);
    // The short limit keeps this expected failure from taking the default 30 seconds. A path with
    // no object is reported as text that was not read, not with the \"no object at path\" message
    // that click gives.
    auto missing = Run("wait-text Nowhere ready\n", 0.2);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("did not read"), std::string::npos) << missing.message;
}

TEST_F(ScriptRunnerTest, WaitTextWaitsOnTheWallClockForAnotherThreadsWork) {
    // The text is set after a real-time delay, as a service's answer sets it; frames alone
    // would run out their limit long before on a fast build.
    auto& label = engine.CreateObject("Answer").AddComponent<Engine::Text>();
    // The worker only raises this flag. The label itself is changed by the hook during a frame, so
    // the two threads never touch the component at the same time.
    std::atomic<bool> arrived{false};
    engine.AddLateHook([&] {
        if (arrived) label.text = "ready";
    });
    // The 300 ms delay is far below the 5 s limit given to Run, which leaves room for a loaded
    // machine, yet long enough that many unpaced frames could pass before the answer comes.
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        arrived = true;
    });
    auto r = Run("wait-text Answer ready\n", 5.0);
    worker.join();
    EXPECT_TRUE(r.ok) << r.message;
}

TEST_F(ScriptRunnerTest, TouchFeedsTheTouchList) {
    ASSERT_TRUE(Run("touch 100 200 began 2\n").ok);
    auto& touches = Engine::TouchInput::Of(engine);
    // GetTouch takes a position in the list, not a finger id: finger 2 is the only touch and is
    // found at index 0.
    ASSERT_EQ(touches.touchCount(), 1);
    EXPECT_EQ(touches.GetTouch(0).fingerId, 2);
    EXPECT_FLOAT_EQ(touches.GetTouch(0).position.y, 200);
    EXPECT_EQ(touches.GetTouch(0).phase, Engine::TouchPhase::Began);
}

TEST_F(ScriptRunnerTest, ExpectLogMatchesWholeLinesOptionallyByLevel) {
    EXPECT_TRUE(
        Run("expect-log form ready\nexpect-log [warning] careful\nexpect-log-contains ead\n").ok);
    // \"form\" is only the beginning of the logged line \"form ready\", so whole-line matching
    // must refuse it, whereas expect-log-contains above accepts \"ead\" from the middle of a line.
    auto partial = Run("expect-log form\n");
    EXPECT_FALSE(partial.ok);
    EXPECT_EQ(partial.line, 1);
    EXPECT_NE(partial.message.find("\"form\""), std::string::npos) << partial.message;
    EXPECT_FALSE(Run("expect-log [error] careful\n").ok) << "wrong level";
}

TEST_F(ScriptRunnerTest, DumpShowsTheSubtreeWithKeyValuesAndMasksPasswords) {
    ASSERT_TRUE(Run("type Canvas/Password hunter2\nclick Canvas/Remember\ndump Canvas\n").ok);
    const std::string d = out.str();
    EXPECT_NE(d.find("Canvas: Canvas(order=0)"), std::string::npos) << d;
    // The leading newline and two spaces pin the start of the line, so a deeper indent or a longer
    // name ending in Ok would not match.
    EXPECT_NE(d.find("\n  Ok: Button(usable)\n"), std::string::npos) << "a child is indented once";
    EXPECT_NE(d.find("\n  Locked: Button(unusable)\n"), std::string::npos) << d;
    EXPECT_NE(d.find("\n  Hidden [inactive]\n"), std::string::npos) << d;
    EXPECT_NE(d.find("Toggle(on usable)"), std::string::npos) << d;
    // One asterisk stands for each character: hunter2 has seven, so seven are shown.
    EXPECT_NE(d.find("InputField(\"*******\" password usable)"), std::string::npos) << d;
    EXPECT_EQ(d.find("hunter2"), std::string::npos) << "a password never appears in a dump";
    EXPECT_NE(d.find("Dropdown(value=0 \"one\" options=3 usable)"), std::string::npos) << d;
    EXPECT_NE(d.find("Slider(value=0 range=0..1 usable)"), std::string::npos) << d;
    EXPECT_NE(d.find("Title Label: Text(\"Hello\")"), std::string::npos) << d;
}

TEST_F(ScriptRunnerTest, ExpectSceneAndExpectText) {
    EXPECT_TRUE(Run("expect-scene Form\nexpect-text \"Canvas/Title Label\" Hello\n").ok);
    auto scene = Run("expect-scene Menu\n");
    EXPECT_EQ(scene.message, "expected scene \"Menu\" to be loaded; loaded: \"Form\"");
    auto text = Run("type Canvas/Password abc\nexpect-text Canvas/Password abc\n");
    EXPECT_EQ(text.line, 2);
    EXPECT_EQ(text.message, "text at 'Canvas/Password' is \"***\", expected \"abc\"");
}

// Only quit ends a script early: every other command that succeeds goes on to the next line.
TEST_F(ScriptRunnerTest, EveryOtherCommandGoesOnToTheNextLine) {
    // None of these lines has to wait: the durations and frame counts are 0, and the awaited log
    // line and label text are already there from SetUp.
    const char* lines[] = {
        "click Canvas/Remember",
        "type Canvas/Name x",
        "toggle Canvas/Remember on",
        "select Canvas/Choice 1",
        "slider Canvas/Volume 1",
        "touch 1 2 ended",
        "wait 0",
        "frames 0",
        "realtime 0",
        "wait-text \"Canvas/Title Label\" Hello",
        "wait-log careful",
        "expect-log careful",
        "expect-log-contains care",
        "expect-scene Form",
        "expect-text \"Canvas/Title Label\" Hello",
        "dump Canvas/Ok",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // All entries share one engine and one counter, so each is measured against the count just
        // before it.
        const int before = clicks;
        // The click on the second line is the evidence: the counter rises only if the runner got
        // past the command under test.
        auto r = Run(std::string(line) + "\nclick Canvas/Ok\n");
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_FALSE(r.quit);
        EXPECT_EQ(clicks, before + 1);
    }
}

TEST_F(ScriptRunnerTest, QuitEndsTheScriptAndRequestsQuit) {
    // Nowhere does not exist, so running the second line would make the script fail. An ok result
    // proves it was never reached.
    auto r = Run("quit\nclick Nowhere\n");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.quit);
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(ScriptRunnerTest, FailuresStopAtTheFirstBadLineWithAClearMessage) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    // Messages are compared in full, so rewording one in the runner means changing it here too.
    // The nan and inf cases matter because both can be read as numbers and must still be refused
    // as durations, and option 3 is refused because three options have the indices 0 to 2.
    const Case cases[] = {
        {"click Canvas/Nope\n", 1, "no object at path 'Canvas/Nope'"},
        {"frames 1\nclick Canvas/Locked\nclick Canvas/Ok\n", 2,
         "button at 'Canvas/Locked' is not usable"},
        {"click Canvas/Title Label\n", 1,
         "object at 'Canvas/Title Label' has no Button or Toggle to click"},
        {"type Canvas/Ok text\n", 1, "object at 'Canvas/Ok' has no InputField"},
        {"toggle Canvas/Remember maybe\n", 1, "toggle expects on or off, got 'maybe'"},
        {"select Canvas/Choice 3\n", 1, "dropdown at 'Canvas/Choice' has no option 3 (it has 3)"},
        {"slider Canvas/Volume loud\n", 1, "expected a number, got 'loud'"},
        {"touch 1 2 pressed\n", 1,
         "unknown touch phase 'pressed' (began|moved|stationary|ended|canceled)"},
        {"wait -1\n", 1, "wait needs a duration of 0 or more seconds"},
        {"wait 1 more\n", 1, "unexpected text after wait: 'more'"},
        {"wait nan\n", 1, "wait needs a duration of 0 or more seconds"},
        {"wait inf\n", 1, "wait needs a duration of 0 or more seconds"},
        {"realtime inf\n", 1, "realtime needs a duration of 0 or more seconds"},
        {"select Canvas/Choice 1x\n", 1, "expected an option index, got '1x'"},
        {"type \"Canvas/Title Label words\n", 1, "unclosed quote in: \"Canvas/Title Label words"},
        {"dance\n", 1, "unknown command 'dance'"},
        {"expect-log nothing like this\n", 1,
         "expected a console line \"nothing like this\", none was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = Run(c.script);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.message, c.message);
    }
    // The second case is the one that tests this: its third line clicks the usable Ok button after
    // the failing click on Locked, and that click must not be counted.
    EXPECT_EQ(clicks, 0) << "nothing after a failing line runs";
}

TEST_F(ScriptRunnerTest, QuotedPathsHoldSpaces) {
    engine.FindPath("Canvas/Title Label")->AddComponent<Engine::InputField>();
    // type takes its path as one word and the rest as text, so without the quotes the path would
    // end at \"Canvas/Title\".
    ASSERT_TRUE(Run("type \"Canvas/Title Label\" words here\n").ok);
    EXPECT_EQ(Get<Engine::InputField>("Canvas/Title Label").text(), "words here");
    // Where the path is the rest of the line, quotes around it are optional.
    auto r = Run("dump \"Canvas/Title Label\"\nexpect-scene \"Form\"\n");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST_F(ScriptRunnerTest, ControlsUnderANonInteractableGroupAreNotUsable) {
    // The group sits on the parent Canvas while the field's own interactable flag is left as it
    // was, so the refusal can only come from looking up the hierarchy.
    engine.FindPath("Canvas")->AddComponent<Engine::CanvasGroup>().interactable = false;
    auto r = Run("type Canvas/Name x\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "input field at 'Canvas/Name' is not usable");
}

}  // namespace

namespace {

// The one spelling of a command that README and help are both held to: the name, then a space and
// the arguments only if there are any, so \"quit\" gets no trailing space.
std::string Usage(const App::ScriptCommand& c) {
    std::string usage(c.name);
    if (!c.arguments.empty()) {
        usage += ' ';
        usage += c.arguments;
    }
    return usage;
}

// The README's command table lists exactly the runner's commands, in its order and with its
// arguments; the script help prints a line for each.
TEST(ScriptCommands, ReadmeTableAndHelpListTheRunnersCommands) {
    std::ifstream readme(KV_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme);
    std::vector<std::string> listed;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("| command |")) {
            inTable = true;
            continue;
        }
        // Skips whatever precedes the table's header row, and the dashed row beneath it. After
        // that, the first line that is not a command row ends the table.
        if (!inTable || line.starts_with("|---")) continue;
        if (!line.starts_with("| `")) break;
        // The command stands between the first two backticks. In \"| `quit` |\" the text starts at
        // 3 and the closing backtick is at 7, which gives a length of 4.
        std::string cell = line.substr(3, line.find('`', 3) - 3);
        for (auto at = cell.find("\\|"); at != std::string::npos; at = cell.find("\\|"))
            cell.erase(at, 1);  // "\|" is a "|" inside a table cell
        listed.push_back(cell);
    }
    std::vector<std::string> known;
    for (const App::ScriptCommand& c : App::ScriptRunner::Commands()) known.push_back(Usage(c));
    // Comparing the vectors catches a missing, extra or reordered command alike. If the header row
    // is not found, the list is empty and the check fails too.
    EXPECT_EQ(listed, known);

    std::ostringstream help;
    App::ScriptRunner::PrintCommands(help);
    // The newline and indent before the usage, and the space after it, make it match only as a
    // whole at the start of a help line, not as part of a longer one.
    for (const App::ScriptCommand& c : App::ScriptRunner::Commands())
        EXPECT_NE(help.str().find("\n  " + Usage(c) + " "), std::string::npos) << Usage(c);
}

}  // namespace

// The leaderboard view: rows from the service's page (rank, name, wallet, score from the
// metadata), the 100-entry page, damaged metadata, failed fetches, and sign-out; then a round
// trip of score metadata through the embedded service; the uploader's own initialisation.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "game/leaderboards/leaderboard_manager.h"
#include "game/leaderboards/leaderboard_uploader.h"
#include "game/platform/cloud.h"
#include "services/cloud/blocking.h"
#include "services/cloud/embedded_cloud_services.h"

namespace {

namespace Cloud = Services::Cloud;

// A leaderboard service that serves a page the test sets, or fails; completions run in Poll.
class FakeCloud final : public Cloud::ICloudServices {
public:
    std::vector<Cloud::LeaderboardEntry> entries;
    std::optional<Cloud::CloudError> failure;      // fails GetScores
    std::optional<Cloud::CloudError> initFailure;  // fails Initialize
    // The options of each GetScores call, noted when the call is made and not when it completes.
    std::vector<Cloud::GetScoresOptions> asked;
    // The clearCredentials argument of each sign-out, in call order.
    std::vector<bool> signOuts;

    // Runs completions until the queue is empty, including those that a completion adds while it
    // runs, and returns how many ran.
    std::size_t Poll() override {
        std::size_t n = 0;
        while (!queue_.empty()) {
            // The entry is moved out and popped before it is called, so the completion can push
            // new work without disturbing the one being run.
            auto f = std::move(queue_.front());
            queue_.pop_front();
            f();
            ++n;
        }
        return n;
    }
    Cloud::ServicesState State() const override { return Cloud::ServicesState::Initialized; }
    void Initialize(Cloud::Completion<Cloud::Done> done) override {
        // initFailure is looked at when the completion runs, not when Initialize is called, so a
        // test can still change the outcome up to the next Poll.
        queue_.push_back([this, done] {
            if (initFailure) {
                done(*initFailure);
            } else {
                done(Cloud::Done{});
            }
        });
    }
    // The sign-in, sign-up, rename and score upload calls drop their completion. Code that waits
    // for one of them would wait forever with this fake.
    void SignInAnonymously(Cloud::Completion<Cloud::PlayerInfo>) override {}
    void SignInWithUsernamePassword(std::string, std::string,
                                    Cloud::Completion<Cloud::PlayerInfo>) override {}
    void SignUpWithUsernamePassword(std::string, std::string,
                                    Cloud::Completion<Cloud::PlayerInfo>) override {}
    void SignOut(bool clearCredentials) override { signOuts.push_back(clearCredentials); }
    // Recorded as false, so in signOuts it looks the same as SignOut(false).
    void SignOutSparingOnlyKey() override { signOuts.push_back(false); }
    bool IsSignedIn() const override { return true; }
    bool SessionTokenExists() const override { return true; }
    std::string PlayerId() const override { return "p"; }
    std::string PlayerName() const override { return "P"; }
    void UpdatePlayerName(std::string, Cloud::Completion<std::string>) override {}
    // No event is ever raised: the handler is dropped and each caller gets the same id.
    Cloud::SubscriptionId Subscribe(Cloud::AuthEvent, std::function<void()>) override { return 1; }
    void Unsubscribe(Cloud::SubscriptionId) override {}
    void AddPlayerScore(std::string, double, Cloud::ScoreMetadata,
                        Cloud::Completion<Cloud::LeaderboardEntry>) override {}
    // The page is built from entries as they stand when the completion runs, so entries may be set
    // after the call but before the next Poll.
    void GetScores(std::string id, Cloud::GetScoresOptions options,
                   Cloud::Completion<Cloud::ScoresPage> done) override {
        asked.push_back(options);
        queue_.push_back([this, id, options, done] {
            // A failure takes the place of the page: done is called once, with either one or the
            // other.
            if (failure) return done(*failure);
            Cloud::ScoresPage page;
            page.offset = options.offset;
            page.limit = options.limit;
            page.total = static_cast<int>(entries.size());
            // The window is clipped to the entries there are. With 150 entries, offset 0 and limit
            // 100 it copies indexes 0 to 99, while total still says 150.
            for (int i = options.offset;
                 i < static_cast<int>(entries.size()) && i < options.offset + options.limit; ++i)
                page.results.push_back(entries[i]);
            done(std::move(page));
        });
    }

private:
    std::deque<std::function<void()>> queue_;
};

// Ranks count from 0 as the service gives them, and the view shows them from 1. The player name is
// a marker: the rows take their name from the metadata, so this text must not turn up in them.
Cloud::LeaderboardEntry Entry(int rank, double score, std::string metadata) {
    Cloud::LeaderboardEntry e;
    e.playerId = "id" + std::to_string(rank);
    e.playerName = "service name";
    e.rank = rank;
    e.score = score;
    e.metadata = std::move(metadata);
    return e;
}

// Makes a row with its labels as direct children. withScore set to false leaves ScoreText out, to
// test a row that lacks one. The flag is captured by value because the builder runs after this
// function has returned.
Engine::TemplateRef RowTemplate(bool withScore = true) {
    return Engine::MakeTemplate("Row", [withScore](Engine::SceneObject& row) {
        for (const char* name : {"RankText", "UsernameText", "WalletText", "ScoreText"}) {
            if (!withScore && std::string(name) == "ScoreText") continue;
            row.engine().CreateObject(name, &row).AddComponent<Engine::Text>();
        }
        // A label deeper down with a row child's name is not a row label.
        Engine::SceneObject& deep = row.engine().CreateObject("Deep", &row);
        // Has its own text, so a test can tell whether the view wrote to the wrong label.
        row.engine().CreateObject("ScoreText", &deep).AddComponent<Engine::Text>().text = "deep";
    });
}

// Runs the view in a real engine against the fake service. Console output is captured so that
// tests can check the logged lines.
class LeaderboardView : public ::testing::Test {
protected:
    void SetUp() override {
        engine.console().SetCapture(true);
        cloud = std::make_shared<FakeCloud>();
        // Installed before Board is loaded, so the view made with the scene talks to the fake from
        // the start.
        Game::Platform::InstallCloud(engine, cloud);
        engine.RegisterScene("Splash", [](Engine::Engine& e) { e.CreateObject("SplashRoot"); });
        // Runs on each load of Board and points view at the newly made component. Tests that load
        // the scene again depend on this.
        engine.RegisterScene("Board", [this](Engine::Engine& e) {
            Engine::SceneObject& screen = e.CreateObject("Screen");
            Engine::SceneObject& content = e.CreateObject("Content", &screen);
            // A child that is not a row. It shows that a successful fetch clears everything in the
            // container.
            e.CreateObject("Header", &content).AddComponent<Engine::Text>().text = "Top";
            view = &screen.AddComponent<LeaderboardManager>();
            // withScore is read while the scene is being built, so a derived fixture has to set it
            // before this SetUp runs.
            view->leaderboardEntryTemplate = RowTemplate(withScore);
            view->leaderboardContent = &content;
        });
        engine.LoadScene("Board");
        engine.Tick(0.016f);
    }

    // Fetches and runs frames until the fetch has ended.
    void Fetch() {
        // Both results are reset, so that an earlier fetch in the same test cannot pass for this
        // one. Either callback sets done, and only failure also sets the message.
        done = false;
        failureMessage.reset();
        view->FetchLeaderboard([this] { done = true; },
                               [this](const std::string& m) {
                                   done = true;
                                   failureMessage = m;
                               });
        // The fake answers when it is polled, so a few frames are enough. The bound keeps a lost
        // callback from hanging the test.
        for (int i = 0; i < 5 && !done; ++i) engine.Tick(0.016f);
        engine.Tick(0.016f);  // removed rows are gone at the end of a frame
        // A fatal assertion in a helper leaves only the helper, so the calling test goes on after
        // a failure here.
        ASSERT_TRUE(done);
    }

    // Turns each child of the container into one line, such as Row(Clone)|1|alice|5Grw|1500. The
    // object name comes first, so a header left behind would show up as well.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (Engine::SceneObject* row : view->leaderboardContent->transform().children()) {
            std::string line = row->name();
            for (const char* name : {"RankText", "UsernameText", "WalletText", "ScoreText"}) {
                Engine::Transform* t = row->transform().Find(name);
                // Only a label directly under the row counts. A missing one, or one found further
                // down, is shown as a dash.
                line += "|" + (t && t->parent() == &row->transform()
                                   ? t->gameObject().GetComponent<Engine::Text>()->text
                                   : std::string("-"));
            }
            out.push_back(line);
        }
        return out;
    }

    Engine::Engine engine;
    std::shared_ptr<FakeCloud> cloud;
    // Not owned: it belongs to the loaded scene and goes stale when that scene is replaced.
    LeaderboardManager* view = nullptr;
    bool withScore = true;
    bool done = false;
    std::optional<std::string> failureMessage;
};

TEST_F(LeaderboardView, RowsShowRankNameWalletAndScoreFromTheMetadata) {
    // The name is read before the wallet, and a null stops the reading. So dave keeps his name and
    // gets an Unknown wallet, while a null name loses a perfectly good wallet too. Values that are
    // not strings are shown as their text: 7 and true.
    struct Case {
        const char* metadata;
        const char* row;
        const char* warning;  // nullptr: none; ends with '*': prefix
    } cases[] = {
        {R"({"PlayerName":"alice","WalletID":"5Grw"})", "alice|5Grw", nullptr},
        {R"({"WalletID":"5Grw","PlayerName":"bob","Extra":1})", "bob|5Grw", nullptr},
        {R"({"PlayerName":"carol"})", "carol|Unknown", nullptr},
        {"", "Anonymous|Unknown", "Metadata is null or empty for this score."},
        {"null", "Anonymous|Unknown", "Metadata could not be deserialized."},
        {"[1,2]", "Anonymous|Unknown", "Failed to deserialize metadata: *"},
        {"{broken", "Anonymous|Unknown", "Failed to deserialize metadata: *"},
        {R"({"PlayerName":"dave","WalletID":null})", "dave|Unknown",
         "Failed to deserialize metadata: *"},
        {R"({"PlayerName":null,"WalletID":"5G"})", "Anonymous|Unknown",
         "Failed to deserialize metadata: *"},
        {R"({"PlayerName":7,"WalletID":true})", "7|true", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metadata);
        cloud->entries = {Entry(0, 1500, c.metadata)};
        // Clearing the lines limits the warning count below to this one case.
        engine.console().ClearLines();
        Fetch();
        EXPECT_FALSE(failureMessage);
        // Exactly one row is expected, which also shows that the row of the previous case was
        // removed. Rank 0 is shown as 1.
        EXPECT_EQ(Rows(), std::vector<std::string>{std::string("Row(Clone)|1|") + c.row + "|1500"});
        std::vector<std::string> warnings;
        for (const auto& l : engine.console().Lines())
            if (l.level == Engine::LogLevel::Warning) warnings.push_back(l.text);
        if (!c.warning) {
            // The streamed part is evaluated only when the check fails, and then the list is not
            // empty, so the index is valid.
            EXPECT_TRUE(warnings.empty()) << warnings[0];
        } else {
            // Fatal, because the checks below read the first element.
            ASSERT_EQ(warnings.size(), 1u);
            std::string want = c.warning;
            if (want.back() == '*') {
                // For parse errors only the fixed prefix is compared, since the rest is the
                // parser's own wording.
                EXPECT_TRUE(warnings[0].starts_with(want.substr(0, want.size() - 1)))
                    << warnings[0];
            } else {
                EXPECT_EQ(warnings[0], want);
            }
        }
        EXPECT_TRUE(
            engine.console().Contains(Engine::LogLevel::Info, "Leaderboard fetched successfully."));
    }
}

TEST_F(LeaderboardView, OnlyTheFirstHundredEntriesAreAskedForAndShown) {
    for (int i = 0; i < 150; ++i)
        cloud->entries.push_back(Entry(i, 1000.0 - i, R"({"PlayerName":"p"})"));
    Fetch();
    // One request and no further pages, even though the service reports a total of 150.
    ASSERT_EQ(cloud->asked.size(), 1u);
    EXPECT_EQ(cloud->asked[0].offset, 0);
    EXPECT_EQ(cloud->asked[0].limit, 100);
    EXPECT_TRUE(cloud->asked[0].includeMetadata);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 100u);  // the header went too
    EXPECT_EQ(rows.front(), "Row(Clone)|1|p|Unknown|1000");
    // The last entry shown has index 99: rank 99 becomes 100, and its score is 1000 - 99 = 901.
    EXPECT_EQ(rows.back(), "Row(Clone)|100|p|Unknown|901");
}

TEST_F(LeaderboardView, ScoreTexts) {
    // Whole scores are written without a decimal point or exponent, even at 1e15, while a fraction
    // is kept as it is.
    EXPECT_EQ(LeaderboardManager::ScoreText(0), "0");
    EXPECT_EQ(LeaderboardManager::ScoreText(1234567), "1234567");
    EXPECT_EQ(LeaderboardManager::ScoreText(1e15), "1000000000000000");
    EXPECT_EQ(LeaderboardManager::ScoreText(12.5), "12.5");
    EXPECT_EQ(LeaderboardManager::ScoreText(-3), "-3");
}

TEST_F(LeaderboardView, AFailedFetchKeepsTheRowsOnScreen) {
    cloud->entries = {Entry(0, 10, R"({"PlayerName":"a","WalletID":"w"})")};
    Fetch();
    // These rows come from a fetch that worked, so there is something on screen to lose.
    const auto before = Rows();
    ASSERT_EQ(before.size(), 1u);
    cloud->failure =
        Cloud::CloudError{Cloud::ErrorKind::Request, Cloud::ErrorCode::NetworkUnreachable,
                          "the service cannot be reached"};
    Fetch();
    EXPECT_EQ(failureMessage, "the service cannot be reached");
    EXPECT_TRUE(engine.console().Contains(
        Engine::LogLevel::Error, "Failed to fetch leaderboard: the service cannot be reached"));
    // Old rows may be removed only once a new page has arrived. Clearing them when the fetch
    // starts would fail here.
    EXPECT_EQ(Rows(), before);
}

// Scene data that cannot show the page makes the fetch fail: error line and onFailure.
TEST_F(LeaderboardView, RowsThatCannotBeMadeFailTheFetch) {
    struct Case {
        const char* name;
        std::function<void(LeaderboardManager&)> breakIt;
    } cases[] = {
        {"no row template", [](LeaderboardManager& v) { v.leaderboardEntryTemplate = {}; }},
        {"no row container", [](LeaderboardManager& v) { v.leaderboardContent = {}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading the scene again sets both the template and the container anew, so the damage
        // from one case does not carry over to the next.
        engine.LoadScene("Board");
        engine.Tick(0.016f);
        // The previous component went with the old scene, so the pointer has to be taken again
        // before it is used.
        view = engine.FindObjectOfType<LeaderboardManager>();
        c.breakIt(*view);
        cloud->entries = {Entry(0, 10, R"({"PlayerName":"a"})")};
        engine.console().ClearLines();
        Fetch();
        ASSERT_TRUE(failureMessage);
        // The wording is left open: it only has to be non-empty and the same in the callback and
        // in the log line.
        EXPECT_FALSE(failureMessage->empty());
        EXPECT_TRUE(engine.console().Contains(Engine::LogLevel::Error,
                                              "Failed to fetch leaderboard: " + *failureMessage));
        EXPECT_FALSE(engine.console().Contains("Leaderboard fetched successfully."));
    }
}

TEST_F(LeaderboardView, EmptyLeaderboardClearsEveryRow) {
    // No entries were set, so the service returns an empty page. That counts as success, and the
    // header is cleared too.
    Fetch();
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(failureMessage);
    EXPECT_TRUE(engine.console().Contains("Leaderboard fetched successfully."));
}

TEST_F(LeaderboardView, ThrowingSuccessCallbackIsAFailure) {
    cloud->entries = {Entry(0, 10, "")};
    std::optional<std::string> failed;
    // The exception from the success callback must be caught by the view and passed to the failure
    // callback, not escape into the frame loop.
    view->FetchLeaderboard([] { throw std::runtime_error("boom"); },
                           [&](const std::string& m) { failed = m; });
    for (int i = 0; i < 5; ++i) engine.Tick(0.016f);
    EXPECT_EQ(failed, "boom");
    EXPECT_TRUE(
        engine.console().Contains(Engine::LogLevel::Error, "Failed to fetch leaderboard: boom"));
    // The row is made before the success callback runs, so the late failure does not take it back.
    EXPECT_EQ(Rows().size(), 1u);  // the rows made so far stay
}

TEST_F(LeaderboardView, DisplayWithoutCallbacksAndSignOut) {
    cloud->entries = {Entry(0, 10, R"({"PlayerName":"a"})")};
    // There is no callback to wait for, so the test runs a fixed number of frames and looks at the
    // rows.
    view->DisplayLeaderboard();
    for (int i = 0; i < 3; ++i) engine.Tick(0.016f);
    EXPECT_EQ(Rows(), std::vector<std::string>{"Row(Clone)|1|a|Unknown|10"}) << "header replaced";
    view->SignOut();
    // Exactly one sign-out, and the credentials were not asked to be cleared.
    EXPECT_EQ(cloud->signOuts, std::vector<bool>{false});
    // The change of scene is checked after a frame has run: Splash must have replaced Board, not
    // been added to it.
    engine.Tick(0.016f);
    EXPECT_TRUE(engine.IsSceneLoaded("Splash"));
    EXPECT_FALSE(engine.IsSceneLoaded("Board"));
}

TEST_F(LeaderboardView, InitialisationFailureIsLoggedAndFetchesStillRun) {
    // The service's message follows the fixed text as it comes, an empty one included.
    for (const char* message : {"no store", ""}) {
        SCOPED_TRACE(message);
        // Set before the load, because the view starts its initialisation as part of the scene.
        // Only Initialize fails: failure stays unset, so score requests still succeed.
        cloud->initFailure = Cloud::CloudError{Cloud::ErrorKind::Request,
                                               Cloud::ErrorCode::InitializationFailed, message};
        engine.LoadScene("Board");
        engine.Tick(0.016f);
        // The frames give the view time to start and the queued completion time to be polled.
        engine.Tick(0.016f);
        EXPECT_TRUE(engine.console().Contains(Engine::LogLevel::Error,
                                              std::string("Failed to initialize VGS: ") + message));
        cloud->entries = {Entry(0, 1, "")};
        Fetch();
        EXPECT_EQ(Rows().size(), 1u);
    }
}

TEST_F(LeaderboardView, TheUploaderLogsAFailedInitialisationOfItsOwn) {
    // SetUp has already loaded Board and run a frame by now, so the view's own initialisation does
    // not add to the count below.
    cloud->initFailure = Cloud::CloudError{Cloud::ErrorKind::Request,
                                           Cloud::ErrorCode::InitializationFailed, "down"};
    engine.CreateObject("Uploader").AddComponent<LeaderboardUploader>();
    engine.Tick(0.016f);
    engine.Tick(0.016f);
    EXPECT_EQ(engine.console().Count("Failed to initialize VGS: down"), 1);
}

// The same fixture with rows that have no ScoreText of their own, only the one under Deep.
class ViewWithoutScoreLabel : public LeaderboardView {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, which loads the scene and builds the template from
        // this flag.
        withScore = false;
        LeaderboardView::SetUp();
    }
};

TEST_F(ViewWithoutScoreLabel, OtherLabelsAreFilled) {
    cloud->entries = {Entry(4, 99, R"({"PlayerName":"e","WalletID":"5E"})")};
    Fetch();
    // The missing label is skipped without failing the fetch, and the other three are still
    // filled. Rank 4 is shown as 5.
    EXPECT_EQ(Rows(), std::vector<std::string>{"Row(Clone)|5|e|5E|-"});
    // The deeper label still holds its own text: the score 99 was not written there in place of
    // the missing one.
    EXPECT_EQ(view->leaderboardContent->transform()
                  .GetChild(0)
                  .Find("Deep/ScoreText")
                  ->gameObject()
                  .GetComponent<Engine::Text>()
                  ->text,
              "deep");
}

// Score metadata through the uploader and the embedded service: what a game's upload stores is what
// the view shows, for two players in score order.
TEST(LeaderboardRoundTrip, MetadataComesBackOnTheRows) {
    namespace fs = std::filesystem;
    // mkdtemp fills in the X characters inside the string, so folder holds the real name from the
    // next line on.
    std::string folder = (fs::temp_directory_path() / "kv_board_XXXXXX").string();
    ASSERT_TRUE(mkdtemp(folder.data()));
    {
        // The inner block destroys the engine and the service before their folder is removed at
        // the end.
        Engine::Engine engine;
        Cloud::EmbeddedCloudOptions o;
        o.folder = folder;
        auto svc = std::make_shared<Cloud::EmbeddedCloudServices>(o);
        Game::Platform::InstallCloud(engine, svc);
        auto run = [&](auto start) { return start(); };
        ASSERT_TRUE(run([&] {
            // Waits for the completion, so the service is ready before anyone signs in.
            return Cloud::RunBlocking<Cloud::Done>(*svc, [&](auto d) { svc->Initialize(d); }).Ok();
        }));
        auto& uploader = engine.CreateObject("Uploader").AddComponent<LeaderboardUploader>();
        // The lower score is uploaded first, so the order of the rows has to come from the scores
        // and not from the order of upload.
        const std::pair<const char*, double> players[] = {{"walletA", 120}, {"walletB", 450}};
        for (const auto& [name, score] : players) {
            // Clearing the credentials makes the next anonymous sign-in a new player. Otherwise
            // both scores would belong to the same one.
            svc->SignOut(true);
            ASSERT_TRUE(Cloud::RunBlocking<Cloud::PlayerInfo>(*svc, [&](auto d) {
                            svc->SignInAnonymously(d);
                        }).Ok());
            bool uploaded = false;
            uploader.SubmitScore(static_cast<int>(score), name, std::string("5Addr") + name,
                                 [&] { uploaded = true; });
            // The upload ends in some later frame. The short sleep lets real time pass as well,
            // and the loop allows about five seconds at least before the check below fails.
            for (int i = 0; i < 5000 && !uploaded; ++i) {
                engine.Tick(0.016f);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(uploaded);
        }
        // Registered and loaded only after both uploads, so the view reads what is already stored.
        engine.RegisterScene("Board", [](Engine::Engine& e) {
            Engine::SceneObject& screen = e.CreateObject("Screen");
            auto& view = screen.AddComponent<LeaderboardManager>();
            view.leaderboardEntryTemplate = RowTemplate();
            view.leaderboardContent = &e.CreateObject("Content", &screen);
        });
        engine.LoadScene("Board");
        engine.Tick(0.016f);
        auto* view = engine.FindObjectOfType<LeaderboardManager>();
        bool done = false;
        // No failure callback is given: a failed fetch leaves done false and is caught by the
        // check after the loop.
        view->FetchLeaderboard([&] { done = true; });
        for (int i = 0; i < 5000 && !done; ++i) {
            engine.Tick(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done);
        engine.Tick(0.016f);
        std::vector<std::string> rows;
        // The labels are used without a null check, because RowTemplate with its default argument
        // creates all four.
        for (Engine::SceneObject* row : view->leaderboardContent->transform().children()) {
            std::string line;
            for (const char* n : {"RankText", "UsernameText", "WalletText", "ScoreText"})
                line +=
                    row->transform().Find(n)->gameObject().GetComponent<Engine::Text>()->text + " ";
            rows.push_back(line);
        }
        // 450 ranks above 120, so walletB comes first. Each label is followed by a space, hence
        // the one at the end.
        EXPECT_EQ(rows, (std::vector<std::string>{"1 walletB 5AddrwalletB 450 ",
                                                  "2 walletA 5AddrwalletA 120 "}));
    }
    fs::remove_all(folder);
}

}  // namespace

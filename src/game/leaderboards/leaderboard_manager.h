// LeaderboardManager: the leaderboard screen. On request it fetches the top 100 entries of
// the cloud leaderboard "Highscore" with their metadata and rebuilds one row per entry
// (rank, player name, wallet address, score); it also offers the screen's sign-out, which
// goes back to the scene "Splash". Not a single-instance component: each screen has its own.
//
// A fetch that the service refuses leaves the rows as they were. The fetch is a flow that
// outlives nothing: when the screen is gone by the time the page arrives, it ends quietly.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/routine/task.h"

class LeaderboardManager : public Engine::Component {
public:
    static constexpr const char* kLeaderboardId = "Highscore";
    static constexpr int kPageLimit = 100;

    // ---- scene data
    // Template of one row; its direct children "RankText", "UsernameText", "WalletText" and
    // "ScoreText" (each optional) carry the text labels.
    Engine::TemplateRef leaderboardEntryTemplate;
    // Parent of the rows: every child of it counts as a row and is removed at each rebuild.
    Engine::Ref<Engine::SceneObject> leaderboardContent;

    // Initialises the cloud services once (their failure is logged; fetches still run).
    void Start() override;

    // Bound to the screen's display control: FetchLeaderboard without callbacks.
    void DisplayLeaderboard();
    void FetchLeaderboard(std::function<void()> onSuccess = {},
                          std::function<void(const std::string&)> onFailure = {});
    // Signs out (keeping the stored credentials) and loads "Splash" at once.
    void SignOut();

    // The text form of a score: an integral score shows its digits only; a fractional one
    // the shortest decimal text that reads back as the same number.
    static std::string ScoreText(double score);

    KV_OPERATIONS(LeaderboardManager, KV_OP(LeaderboardManager, DisplayLeaderboard),
                  KV_OP(LeaderboardManager, SignOut))

private:
    static Engine::Task<> InitializeVGS();
    static Engine::Task<> FetchFlow(Engine::Ref<LeaderboardManager> self,
                                    std::function<void()> onSuccess,
                                    std::function<void(const std::string&)> onFailure);
};

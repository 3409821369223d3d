/*
 * Fills the leaderboard screen through asynchronous cloud requests. A fetch awaits one page of
 * scores, checks that the screen still exists, clears the old rows and builds new ones from the
 * entries' metadata and scores. Refused results and unset scene references become exceptions, so a
 * single handler records the message, which is then logged and passed to the caller's failure
 * callback.
 */
#include <optional>
#include "game/leaderboards/leaderboard_manager.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/controls.h"
#include "game/logging/log.h"
#include "game/platform/cloud.h"
#include "services/json/json.h"

namespace Cloud = Services::Cloud;

namespace {

void SetLabel(Engine::SceneObject& row, const char* child, const std::string& text) {
    Engine::Transform* t = row.transform().Find(child);
    // A match deeper than a direct child of the row is ignored, and a child that is missing or has
    // no text component is passed over.
    if (!t || t->parent() != &row.transform()) return;
    if (auto* label = t->gameObject().GetComponent<Engine::Text>()) label->text = text;
}

struct RowTexts {
    std::string name = "Anonymous";
    std::string wallet = "Unknown";
};

// Whatever cannot be read keeps the defaults of RowTexts. Exceptions are caught here so that one
// bad entry does not fail the whole page in FetchFlow.
RowTexts ReadMetadata(const std::string& metadata) {
    RowTexts row;
    if (metadata.empty()) {
        Game::Log().Warning("Metadata is null or empty for this score.");
        return row;
    }
    try {
        std::optional<Json::Dictionary> map = Json::ReadDictionary(metadata);
        if (!map) {
            Game::Log().Warning("Metadata could not be deserialized.");
            return row;
        }
        if (auto it = map->find("PlayerName"); it != map->end()) row.name = it->second.ToText();
        if (auto it = map->find("WalletID"); it != map->end()) row.wallet = it->second.ToText();
    } catch (const std::exception& e) {
        Game::Log().Warning(std::string("Failed to deserialize metadata: ") + e.what());
        row.wallet = "Unknown";
    }
    return row;
}

}  // namespace

void LeaderboardManager::Start() {
    InitializeVGS();
}

Engine::Task<> LeaderboardManager::InitializeVGS() {
    // The service's message stands as it comes, also when it is empty.
    std::optional<std::string> failure;
    try {
        auto r = co_await Engine::Await<Cloud::Result<Cloud::Done>>(
            [](auto done) { Game::Platform::Cloud().Initialize(std::move(done)); });
        // A refusal becomes an exception and so ends in the same catch as an error thrown by the
        // call itself.
        r.ValueOrThrow();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) Game::Log().Error("Failed to initialize VGS: " + *failure);
}

void LeaderboardManager::DisplayLeaderboard() {
    FetchLeaderboard();
}

void LeaderboardManager::FetchLeaderboard(std::function<void()> onSuccess,
                                          std::function<void(const std::string&)> onFailure) {
    // The flow gets a Ref instead of this, because the component may be destroyed while the
    // request is pending; the flow tests it after the wait.
    FetchFlow(Engine::Ref<LeaderboardManager>(this), std::move(onSuccess), std::move(onFailure));
}

Engine::Task<> LeaderboardManager::FetchFlow(Engine::Ref<LeaderboardManager> self,
                                             std::function<void()> onSuccess,
                                             std::function<void(const std::string&)> onFailure) {
    std::string failure;
    bool failed = false;
    try {
        Cloud::GetScoresOptions options;
        options.offset = 0;
        options.limit = kPageLimit;
        options.includeMetadata = true;
        // The lambda refers to options in the flow's own frame, which stays alive while the flow
        // is suspended.
        auto r = co_await Engine::Await<Cloud::Result<Cloud::ScoresPage>>([&](auto done) {
            Game::Platform::Cloud().GetScores(kLeaderboardId, options, std::move(done));
        });
        const Cloud::ScoresPage& page = r.ValueOrThrow();
        // The screen went away while the page was on its way: nothing to show it on.
        if (!self) co_return;
        // A screen without its row container cannot show the page: a failed fetch.
        if (!self->leaderboardContent) throw std::runtime_error("the row container is not set");
        Engine::Engine& engine = Engine::Engine::Current();
        Engine::SceneObject& content = *self->leaderboardContent;

        // The loop runs over a copy of the list, so removing children cannot disturb it.
        std::vector<Engine::SceneObject*> old = content.transform().children();
        for (Engine::SceneObject* child : old) engine.Destroy(*child);

        for (const Cloud::LeaderboardEntry& entry : page.results) {
            const RowTexts texts = ReadMetadata(entry.metadata);
            // Tested per entry, so an empty page succeeds without a template.
            if (!self->leaderboardEntryTemplate)
                throw std::runtime_error("the row template is not set");
            Engine::SceneObject& row =
                engine.Instantiate(*self->leaderboardEntryTemplate, &content);
            // Ranks arrive counted from 0 and are shown from 1.
            SetLabel(row, "RankText", std::to_string(entry.rank + 1));
            SetLabel(row, "UsernameText", texts.name);
            SetLabel(row, "WalletText", texts.wallet);
            SetLabel(row, "ScoreText", ScoreText(entry.score));
        }
        Game::Log().Info("Leaderboard fetched successfully.");
        // Still inside the try: an exception thrown by this callback is reported as a failed
        // fetch.
        if (onSuccess) onSuccess();
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
    }
    if (failed) {
        Game::Log().Error("Failed to fetch leaderboard: " + failure);
        if (onFailure) onFailure(failure);
    }
}

void LeaderboardManager::SignOut() {
    // Without installed services the sign-out is skipped, but the scene change still happens.
    if (Game::Platform::HasCloud()) Game::Platform::Cloud().SignOut(false);
    Engine::Engine::Current().LoadScene("Splash");
}

std::string LeaderboardManager::ScoreText(double score) {
    // 1500.0 gives "1500" and 12.5 gives "12.5". NaN and the infinities fail the finite test and
    // are left to to_chars.
    if (std::isfinite(score) && score == std::trunc(score)) {
        // The largest double has 309 digits before the point, so 400 leaves room for the sign and
        // the terminator.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", score);
        // Negative zero passes the integral test but prints with its sign, which is removed here.
        return std::string(buf) == "-0" ? "0" : buf;
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, score);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

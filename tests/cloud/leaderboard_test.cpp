/*
 * Checks the leaderboard through the fixture's blocking calls: ranking and paging, keeping a
 * player's best score, the metadata limits and the refusal of bad requests. Scores belong to
 * whoever is signed in, so a test signs a player in before uploading, and a board with several
 * players is built by signing out and in again between uploads. Uploads and page reads are checked
 * against each other, as what AddScore accepted or refused has to show in the page that Scores
 * returns afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cloud/cloud_fixture.h"

namespace CloudTest {
namespace {

class CloudLeaderboard : public CloudFixture {
protected:
    // Signs a fresh anonymous player in and gives it a score; returns its player id.
    std::string NewPlayerWithScore(double score, const std::string& name) {
        // The order matters: the previous player has to be signed out before the next one signs
        // in, and the rename and the upload both apply to the player signed in at that moment.
        svc->SignOut(true);
        auto p = Anonymous();
        EXPECT_TRUE(p.Ok());
        EXPECT_TRUE(Rename(name).Ok());
        auto meta = ScoreMetadata::FromFields({{"PlayerName", name}, {"WalletID", "5Grw" + name}});
        auto e = AddScore(score, meta);
        EXPECT_TRUE(e.Ok()) << (e.Ok() ? "" : e.Error().message);
        return p.Value().playerId;
    }
};

TEST_F(CloudLeaderboard, PagesInRankOrderFromZeroWithMetadata) {
    std::string a = NewPlayerWithScore(120, "alice");
    std::string b = NewPlayerWithScore(300, "bob");
    std::string c = NewPlayerWithScore(50, "carol");
    std::string d = NewPlayerWithScore(120, "dave");  // ties go to the earlier score

    auto all = Scores(0, 100);
    ASSERT_TRUE(all.Ok()) << all.Error().message;
    EXPECT_EQ(all.Value().total, 4);
    ASSERT_EQ(all.Value().results.size(), 4u);
    // 300 comes first, then the two scores of 120 with alice before dave, then 50. The tie does
    // not share a rank: alice has 1 and dave has 2.
    const std::string order[] = {b, a, d, c};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all.Value().results[i].playerId, order[i]) << i;
        EXPECT_EQ(all.Value().results[i].rank, i);
    }
    const auto& top = all.Value().results[0];
    EXPECT_EQ(top.score, 300);
    EXPECT_EQ(top.playerName, "bob");
    // Compared as exact text, so the spacing and field order of the stored JSON are part of the
    // check.
    EXPECT_EQ(top.metadata, R"({"PlayerName":"bob","WalletID":"5Grwbob"})");

    // Offset 1 and limit 2 give alice and dave. Their ranks stay 1 and 2, positions on the whole
    // board and not within the page.
    auto page = Scores(1, 2);
    ASSERT_TRUE(page.Ok());
    ASSERT_EQ(page.Value().results.size(), 2u);
    EXPECT_EQ(page.Value().results[0].playerId, a);
    EXPECT_EQ(page.Value().results[0].rank, 1);
    EXPECT_EQ(page.Value().results[1].rank, 2);

    // An offset beyond the four entries is a success with an empty page, not an error.
    auto past = Scores(10, 5);
    ASSERT_TRUE(past.Ok());
    EXPECT_TRUE(past.Value().results.empty());

    // With metadata switched off the entry still comes back, but its text is empty although bob's
    // entry has some.
    auto bare = Scores(0, 1, false);
    ASSERT_TRUE(bare.Ok());
    EXPECT_EQ(bare.Value().results[0].metadata, "");
}

TEST_F(CloudLeaderboard, KeepsEachPlayersBestScore) {
    ASSERT_TRUE(Anonymous().Ok());
    auto first = AddScore(200, ScoreMetadata::FromJson(R"({"PlayerName":"one"})"));
    ASSERT_TRUE(first.Ok());
    // A lower score is no error: the call succeeds and answers with the stored 200 and its
    // metadata, not with what was sent.
    auto lower = AddScore(150, ScoreMetadata::FromJson(R"({"PlayerName":"two"})"));
    ASSERT_TRUE(lower.Ok());
    EXPECT_EQ(lower.Value().score, 200);  // the entry as it stands
    EXPECT_EQ(lower.Value().metadata, R"({"PlayerName":"one"})");
    auto same = AddScore(200, ScoreMetadata::FromJson(R"({"PlayerName":"two"})"));
    ASSERT_TRUE(same.Ok());
    EXPECT_EQ(same.Value().metadata, R"({"PlayerName":"one"})");  // not above: unchanged
    // Score and metadata are replaced together. The spaces in this JSON are gone when it is read
    // back below. 250.5 has an exact binary form, so comparing it with == holds.
    auto higher = AddScore(250.5, ScoreMetadata::FromJson(R"( { "PlayerName" : "three" } )"));
    ASSERT_TRUE(higher.Ok());
    EXPECT_EQ(higher.Value().rank, 0);

    auto page = Scores(0, 10);
    ASSERT_TRUE(page.Ok());
    ASSERT_EQ(page.Value().results.size(), 1u);
    EXPECT_EQ(page.Value().results[0].score, 250.5);
    EXPECT_EQ(page.Value().results[0].metadata, R"({"PlayerName":"three"})");
}

TEST_F(CloudLeaderboard, EntryWithoutMetadataHasEmptyText) {
    ASSERT_TRUE(Anonymous().Ok());
    ASSERT_TRUE(AddScore(7).Ok());
    auto page = Scores(0, 10);
    ASSERT_TRUE(page.Ok());
    EXPECT_EQ(page.Value().results.at(0).metadata, "");
}

TEST_F(CloudLeaderboard, RefusesBadRequests) {
    ASSERT_TRUE(Anonymous().Ok());
    // The uploads run while the array is being filled, one after the other, so by the time the
    // loop starts all refusals have happened and the loop only compares them.
    struct Case {
        const char* id;
        Result<LeaderboardEntry> r;
        ErrorCode code;
    } adds[] = {
        {"nan", AddScore(std::nan("")), ErrorCode::InvalidArgument},
        {"infinite", AddScore(std::numeric_limits<double>::infinity()), ErrorCode::InvalidArgument},
        {"array-metadata", AddScore(1, ScoreMetadata::FromJson("[1,2]")),
         ErrorCode::InvalidArgument},
        {"broken-metadata", AddScore(1, ScoreMetadata::FromJson("{\"a\":")),
         ErrorCode::InvalidArgument},
        {"huge-metadata", AddScore(1, ScoreMetadata::FromFields({{"k", std::string(5000, 'x')}})),
         ErrorCode::InvalidArgument},
        // {"k":"..."} of 2049 bytes
        {"metadata-one-byte-over",
         AddScore(1, ScoreMetadata::FromFields({{"k", std::string(2041, 'x')}})),
         ErrorCode::InvalidArgument},
        {"unknown-board", AddScore(1, {}, "Weekly"), ErrorCode::LeaderboardNotFound},
    };
    for (const auto& c : adds) {
        ASSERT_FALSE(c.r.Ok()) << c.id;
        EXPECT_EQ(c.r.Error().code, c.code) << c.id;
        EXPECT_FALSE(c.r.Error().IsAuthentication()) << c.id;
    }
    // A negative offset, a limit of zero and a limit one above the maximum.
    for (auto [offset, limit] : {std::pair{-1, 10}, {0, 0}, {0, kMaxScoresLimit + 1}}) {
        auto r = Scores(offset, limit);
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.Error().code, ErrorCode::InvalidArgument);
    }
    auto page = Scores(0, 10);
    ASSERT_TRUE(page.Ok());
    EXPECT_EQ(page.Value().total, 0);  // nothing was stored by the refused calls

    // {"k":""} takes 8 bytes, so 2040 characters make exactly 2048, the largest size accepted; the
    // 2041 used above make 2049 and are refused.
    auto largest = AddScore(1, ScoreMetadata::FromFields({{"k", std::string(2040, 'x')}}));
    ASSERT_TRUE(largest.Ok()) << largest.Error().message;
    EXPECT_EQ(largest.Value().metadata.size(), 2048u);
}

// SetUp has started the service but nobody has signed in, so the error is NotSignedIn and not
// NotInitialized.
TEST_F(CloudLeaderboard, NeedsASignedInPlayer) {
    auto add = AddScore(5);
    ASSERT_FALSE(add.Ok());
    EXPECT_EQ(add.Error().code, ErrorCode::NotSignedIn);
    auto get = Scores(0, 100);
    ASSERT_FALSE(get.Ok());
    EXPECT_EQ(get.Error().code, ErrorCode::NotSignedIn);
}

}  // namespace
}  // namespace CloudTest

/*
 * Checks what WalletManager stores, what it logs and which copy stays registered across scene
 * loads. SetUp loads a scene with one holder and keeps a pointer to it; the tests write through
 * that pointer, load further scenes and read back through Instance(). The address ignores empty
 * and absent values, while the name takes them as given.
 */
#include "game/frame/wallet_manager.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace {

class WalletManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"MainMenu", "GameScene"})
            engine.RegisterScene(name, [](Engine::Engine& e) { e.CreateObject("Stuff"); });
        engine.RegisterScene("WithHolder", [](Engine::Engine& e) {
            e.CreateObject("Holder").AddComponent<WalletManager>();
        });
        engine.LoadScene("WithHolder");
        engine.Tick(0.02f);
        holder = WalletManager::Instance();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a null holder.
        ASSERT_NE(holder, nullptr);
    }
    void Load(const char* name) {
        engine.LoadScene(name);
        engine.Tick(0.02f);
    }
    Engine::Engine engine;
    WalletManager* holder = nullptr;
};

TEST_F(WalletManagerTest, ValuesAreNoneBeforeAnyWrite) {
    EXPECT_FALSE(holder->GetWalletId().has_value());
    EXPECT_FALSE(holder->GetWalletName().has_value());
}

TEST_F(WalletManagerTest, SetWalletLogsTwoLinesAndIgnoresEmptyOrNone) {
    holder->SetWallet("5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY");
    holder->SetWallet("");
    holder->SetWallet(std::nullopt);
    // Comparing the optional with a string also proves that it holds a value, so the two later
    // calls neither replaced nor cleared it.
    EXPECT_EQ(holder->GetWalletId(), "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY");
    auto lines = engine.console().Lines();
    // Each of the three calls logs a heading and a value, so 3 x 2 = 6 lines. An ignored value is
    // still logged, as an empty text.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, ">> SetWallet <<");
    EXPECT_EQ(lines[1].text, "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY");
    EXPECT_EQ(lines[2].text, ">> SetWallet <<");
    EXPECT_EQ(lines[3].text, "");
    EXPECT_EQ(lines[3].level, Engine::LogLevel::Info);
}

TEST_F(WalletManagerTest, SetHeaderLogsAndDoesNotTouchTheAddress) {
    holder->SetHeader("header");
    holder->SetHeader("");
    holder->SetHeader(std::nullopt);
    std::vector<std::string> texts;
    for (const auto& line : engine.console().Lines()) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{">> SetHeader <<", "header", ">> SetHeader <<", "",
                                               ">> SetHeader <<", ""}));
    EXPECT_FALSE(holder->GetWalletId().has_value());
}

TEST_F(WalletManagerTest, SetWalletNameStoresEmptyAndNoneAsGiven) {
    holder->SetWalletName("alice");
    EXPECT_EQ(holder->GetWalletName(), "alice");
    holder->SetWalletName("");
    // An optional that holds "" is not an empty optional: this one has a value, and the one after
    // the next call has none.
    EXPECT_EQ(holder->GetWalletName(), "");
    holder->SetWalletName(std::nullopt);
    EXPECT_FALSE(holder->GetWalletName().has_value());
    EXPECT_TRUE(engine.console().Lines().empty()) << "the name is not logged";
}

TEST_F(WalletManagerTest, IdentitySurvivesLoadsAndALaterCopyChangesNothing) {
    holder->SetWallet("addr");
    holder->SetWalletName("alice");
    Load("MainMenu");
    Load("WithHolder");  // brings a second holder
    // The second holder was not kept, so this load removes it along with its scene.
    Load("GameScene");
    EXPECT_EQ(WalletManager::Instance(), holder);
    EXPECT_EQ(WalletManager::Instance()->GetWalletId(), "addr");
    EXPECT_EQ(WalletManager::Instance()->GetWalletName(), "alice");
    EXPECT_EQ(engine.FindObjectsOfType<WalletManager>().size(), 1u)
        << "the copy went with its scene";
}

TEST_F(WalletManagerTest, ACopyStaysAliveUnregisteredAndNotKept) {
    Load("MainMenu");
    auto& copy = engine.CreateObject("Copy").AddComponent<WalletManager>();
    engine.Tick(0.02f);
    // A tick alone does not remove the copy, unlike a Singleton copy, which destroys itself by the
    // end of the frame.
    EXPECT_TRUE(Engine::Ref<WalletManager>(&copy));
    EXPECT_FALSE(copy.gameObject().IsKeptAcrossLoads());
    EXPECT_EQ(WalletManager::Instance(), holder);
}

}  // namespace

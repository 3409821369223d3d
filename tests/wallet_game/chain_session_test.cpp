// The chain session (NetworkWalletManager) and the dashboard texts.
#include <filesystem>
#include <set>
#include <type_traits>
#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange

#include "chain/ws_test_server.h"
#include "engine/io/settings_store.h"
#include "game/backend/backend_services.h"
#include "game/logging/log_manager.h"
#include "game/platform/config.h"
#include "game/wallet/caching_manager.h"
#include "game/wallet/dashboard.h"
#include "game/wallet/network_wallet_manager.h"
#include "services/chain/bip39.h"
#include "wallet_world.h"

namespace {

using namespace WalletTest;
using Assets::Scripts::NetworkWalletManager;
using Services::Keystore::WalletLibrary;

// Drives NetworkWalletManager through its client, its connection polling and its choice of wallet,
// then checks the labels that the dashboard components write. The session tests share a fixture
// whose world has a loopback backend, so addresses sent by the session can be read back as
// requests. Connection tests advance the engine's clock or run frames and collect what
// ConnectionStateChanged reports. The scene and dashboard tests build a fresh world per case,
// because they depend on what is set before the components start.
constexpr const char* kPassword = "Secret12x";

class ChainSessionTest : public ::testing::Test {
protected:
    ChainSessionTest() {
        session =
            &world.engine.CreateObject("NetworkWalletManager").AddComponent<NetworkWalletManager>();
        world.Frames(1);
    }
    // Writes a keystore under the given name and returns its address, or an empty string if the
    // library refuses. CachingManager is asked for first, since its hooks are what the keystore
    // writes through. The word list is read once and shared by later calls.
    std::string Store(const std::string& name, const char* phrase) {
        static const auto words =
            Services::Chain::WordList::FromFile(DataDir() / "bip39-english.txt");
        (void)Assets::Scripts::CachingManager::GetInstance();
        auto w = WalletLibrary::CreateFromMnemonic(kPassword, phrase,
                                                   Services::Chain::KeyType::Sr25519, words, name);
        return w ? w->GetAccount().GetAddress() : std::string();
    }

    WalletWorld world;
    NetworkWalletManager* session = nullptr;
};

TEST_F(ChainSessionTest, DevelopmentAccountIsTheWellKnownOne) {
    const auto a = session->Alice();
    const auto b = session->Alice();
    EXPECT_EQ(a.GetAddress(), "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY");
    EXPECT_EQ(Services::Chain::BytesToHex(a.GetPublicKey().span()),
              "d43593c715fdd31c61141abd04a99fd6822c8558854ccde39a5684e7a56da27d");
    EXPECT_TRUE(a.HasPrivateKey());
    EXPECT_EQ(a.GetAddress(), b.GetAddress());
    // Checked while compiling: a reference return would mean that callers share one stored
    // account.
    static_assert(!std::is_reference_v<decltype(session->Alice())>, "each read makes its own");

    // Each read builds the account again from the settings: none is kept from an earlier read.
    Game::Platform::AppSettings bad = Game::Platform::InstallationSettings();
    // Two bytes, while an sr25519 mini secret has 32. The other settings are copied from the
    // installed ones, so only this field can cause the exceptions below.
    bad.devAccountMiniSecret = "0x1234";
    Game::Platform::InstallAppSettings(world.engine, bad);
    EXPECT_THROW((void)session->MiniSecretAlice(), std::invalid_argument);
    EXPECT_THROW((void)session->Alice(), std::invalid_argument);
}

TEST_F(ChainSessionTest, PollReportsTheClientStateOnceAndKeepsTheFirstClient) {
    int calls = 0;
    bool last = true;
    session->ConnectionStateChanged.Subscribe([&](bool connected) {
        ++calls;
        last = connected;
    });
    // Long enough for the poll to have run, as the first event further down arrives within 2.1
    // seconds of the client being made.
    world.engine.Advance(4.1f);
    EXPECT_EQ(calls, 0) << "no client, no event";

    EXPECT_EQ(session->_nodeUrl, "wss://127.0.0.1:9944/dot");
    session->InitializeClient();
    auto* client = session->Client();
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->BypassesCertificateValidation());
    EXPECT_EQ(client->GetDefaultCharge().tip, 0u);
    // A second call must keep the existing client; replacing it would leave the pointer taken
    // above dangling.
    session->InitializeClient();
    EXPECT_EQ(session->Client(), client);
    // The first poll that finds a client reports its state even though it is not connected. The
    // 6.1 seconds after that cover further polls, which stay silent because the state has not
    // changed.
    world.engine.Advance(2.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(last);
    world.engine.Advance(6.1f);
    EXPECT_EQ(calls, 1);
}

// The node URL needs a WebSocket scheme. With "https" the call throws, and the session must be
// left without a half-made client.
TEST_F(ChainSessionTest, AnInvalidNodeUrlStoresNoClient) {
    session->_nodeUrl = "https://example.org/dot";
    EXPECT_THROW(session->InitializeClient(), std::exception);
    EXPECT_EQ(session->Client(), nullptr);
}

TEST_F(ChainSessionTest, LoadWalletRemembersTheChoiceAndSendsTheAddress) {
    const std::string a = Store(
        "Alpha1", "legal winner thank year wave sausage worth useful legal winner thank yellow");
    const std::string b = Store("Bravo2",
                                "abandon abandon abandon abandon abandon abandon abandon abandon "
                                "abandon abandon abandon about");
    // Writes the remembered name straight into the settings, so the session has a choice to find
    // although it has loaded nothing yet.
    Game::Platform::Settings().SetString(NetworkWalletManager::kWalletRefKey, "Bravo2");

    EXPECT_FALSE(session->LoadWallet(std::string("Nobody1")));
    EXPECT_FALSE(session->LoadWallet(std::string("")));
    EXPECT_FALSE(world.AnyLineContains("Couldn't load wallet"))
        << "a name no file has loads nothing";
    // Without a name the remembered wallet is taken: Bravo2, although Alpha1 is stored as well.
    ASSERT_TRUE(session->LoadWallet(std::nullopt));
    EXPECT_EQ(session->Wallet()->GetFileName(), "Bravo2");
    EXPECT_EQ(world.Identity().GetWalletId().value_or(""), b);
    EXPECT_TRUE(world.Logged("Loading Bravo2 wallet with account " + b));
    EXPECT_TRUE(world.Logged("send wallet" + b));

    EXPECT_FALSE(session->LoadWallet(std::nullopt)) << "a stored wallet is already current";
    EXPECT_TRUE(world.Logged("No wallet name, but we have an active walet loaded."));

    // An explicit name replaces the current wallet, unlike the call without a name just above, and
    // becomes the remembered one.
    ASSERT_TRUE(session->LoadWallet(std::string("Alpha1")));
    EXPECT_EQ(Game::Platform::Settings().GetString(NetworkWalletManager::kWalletRefKey), "Alpha1");
    // Two requests for the two loads that succeeded. The refused calls before them must not add
    // any.
    ASSERT_TRUE(world.RunUntil(
        [&] { return world.backend->Requests("/auth/addWalletAddress").size() == 2; }));
    // Both requests are in flight at once; the server may see them in either order.
    std::set<std::string> bodies;
    for (const auto& r : world.backend->Requests("/auth/addWalletAddress")) bodies.insert(r.body);
    const auto body = [](const std::string& address) {
        return "{\"wallet_address\":\"" + address +
               "\",\"category\":\"Vantor\",\"game_name\":\"StarVane\"}";
    };
    EXPECT_EQ(bodies, (std::set<std::string>{body(a), body(b)}));
    // Each address sent has added an ApiService component to the session's object, so two loads
    // leave two.
    EXPECT_EQ(session->gameObject().GetComponents<Assets::Scripts::ApiService>().size(), 2u);
}

// Covers two rules of choosing a wallet: a file whose name breaks the naming rule is passed over
// even if it is the remembered choice, and picking the current wallet again sends its address
// without saving the settings.
TEST_F(ChainSessionTest, InvalidNamesAreNeverCandidatesAndARememberedWalletIsNotSavedAgain) {
    const std::string a = Store(
        "Alpha1", "legal winner thank year wave sausage worth useful legal winner thank yellow");
    // A file whose name breaks the wallet-name rule, remembered as the last choice.
    std::filesystem::copy_file(world.dir.Path() / "Alpha1.json", world.dir.Path() / "Bad1.json");
    Game::Platform::Settings().SetString(NetworkWalletManager::kWalletRefKey, "Bad1");
    // The file is an exact copy of a good keystore, so only its name can be the reason for the
    // refusal.
    EXPECT_FALSE(session->LoadWallet(std::string("Bad1")));
    // The remembered name is unusable, so the choice moves on to Alpha1, and that name replaces
    // the bad one in the settings.
    ASSERT_TRUE(session->LoadWallet(std::nullopt));
    EXPECT_EQ(session->Wallet()->GetFileName(), "Alpha1");
    EXPECT_EQ(Game::Platform::Settings().GetString(NetworkWalletManager::kWalletRefKey), "Alpha1");

    // The same wallet again: the stored settings are not written, the address is sent again.
    const std::filesystem::path settingsFile =
        world.dir.Path() / Engine::SettingsStore::kDefaultFileName;
    ASSERT_TRUE(std::filesystem::exists(settingsFile));
    // With the file gone, a save would show itself by bringing it back.
    std::filesystem::remove(settingsFile);
    ASSERT_TRUE(session->ChangeWallet(&*session->Wallet()));
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
    // One line from the load and one from choosing the same wallet again.
    EXPECT_EQ(world.engine.console().Count("send wallet" + a), 2);
    EXPECT_EQ(session->gameObject().GetComponents<Assets::Scripts::ApiService>().size(), 2u);
    EXPECT_FALSE(session->ChangeWallet(nullptr));
}

// Connects to a local WebSocket server and follows one session from connected to disconnected,
// watching both the state events and the log lines that pass through the LogManager.
TEST_F(ChainSessionTest, TraceEventsReachTheConsoleOnceConnected) {
    world.engine.CreateObject("LogManager").AddComponent<Assets::Scripts::Logging::LogManager>();
    ChainTest::WsTestServer node;
    const std::string url = "ws://127.0.0.1:" + std::to_string(node.Port()) + "/dot";
    session->_nodeUrl = url;
    std::vector<bool> states;
    session->ConnectionStateChanged.Subscribe([&](bool c) { states.push_back(c); });
    session->InitializeClient();
    session->Client()->Connect();
    // Only the latest state is looked at, because a poll that runs before the connection is up may
    // report false first.
    ASSERT_TRUE(world.RunUntil([&] { return !states.empty() && states.back(); }))
        << world.ConsoleText();

    (void)session->Client()->Request("test_close");
    ASSERT_TRUE(world.RunUntil([&] {
        return world.AnyLineContains("[Kore API] Disconnected from " + url);
    })) << world.ConsoleText();
    // Information events ("Connecting to", "Connected to") stay below the logger's minimum.
    EXPECT_FALSE(world.AnyLineContains("[Kore API] Connected to"));
    // At least two entries are required, so a lone early false cannot pass for the disconnect. The
    // state is noticed by polling, hence the longer wait.
    ASSERT_TRUE(world.RunUntil([&] { return states.size() >= 2 && !states.back(); }, 10s));
}

// The first poll runs as the session starts, not one period later.
TEST(ChainSessionScene, TheFirstPollRunsAtStart) {
    WalletWorld world(/*withBackend=*/false, /*withCloud=*/false);
    auto& session =
        world.engine.CreateObject("NetworkWalletManager").AddComponent<NetworkWalletManager>();
    std::vector<bool> states;
    session.ConnectionStateChanged.Subscribe([&](bool c) { states.push_back(c); });
    session.InitializeClient();
    world.Frames(2);
    // Exactly one entry after two frames: the state was reported without waiting for a poll
    // period, and not repeated in the second frame.
    EXPECT_EQ(states, std::vector<bool>{false});
}

// The node URL starts as the installation setting; a scene's own value replaces it.
TEST(ChainSessionScene, TheNodeUrlIsTheSettingUnlessSceneDataSetsOne) {
    struct Case {
        const char* id;
        const char* sceneUrl;  // null: the scene leaves the field alone
        const char* expected;
    };
    const Case cases[] = {
        {"setting", nullptr, "wss://127.0.0.1:9944/dot"},
        {"scene data", "wss://node.example.org/dot", "wss://node.example.org/dot"},
    };
    for (const Case& c : cases) {
        WalletWorld world(/*withBackend=*/false, /*withCloud=*/false);
        // The builder holds a reference to the loop's case. That holds because the world, and the
        // scene registered in it, end with the same iteration.
        world.engine.RegisterScene("Node", [&c](Engine::Engine& e) {
            auto& m = e.CreateObject("NetworkWalletManager").AddComponent<NetworkWalletManager>();
            // Set after the component is added but before any frame runs, so a start-up that wrote
            // the installation setting over the field would fail the second case.
            if (c.sceneUrl) m._nodeUrl = c.sceneUrl;
        });
        world.engine.LoadScene("Node");
        world.Frames(2);
        auto* session = world.engine.FindObjectOfType<NetworkWalletManager>();
        ASSERT_NE(session, nullptr) << c.id;
        EXPECT_EQ(session->_nodeUrl, c.expected) << c.id;
    }
}

// Without an address, or without a WalletManager, the labels keep their scene text.
TEST(Dashboard, WithoutAnIdentityTheLabelsKeepTheirText) {
    struct Case {
        const char* id;
        bool withManager;
        Engine::LogLevel level;
        const char* line;
    };
    const Case cases[] = {
        {"no address", true, Engine::LogLevel::Warning, "No wallet data found in WalletManager."},
        {"no manager", false, Engine::LogLevel::Error,
         "WalletManager instance is null. Make sure it's initialized."},
    };
    for (const Case& c : cases) {
        WalletWorld world(/*withBackend=*/false, /*withCloud=*/false);
        world.Identity().SetWalletName(std::string("Hero123"));  // a name alone is no wallet
        // Removed before the dashboard objects exist, with a frame in between, so the controller
        // starts without a manager to ask.
        if (!c.withManager) world.engine.Destroy(*world.engine.Find("WalletManager"));
        world.Frames(1);
        Engine::Engine& e = world.engine;
        auto& obj = e.CreateObject("DashboardPanel");
        auto& name = e.CreateObject("Name", &obj).AddComponent<Engine::Text>();
        auto& address = e.CreateObject("Address", &obj).AddComponent<Engine::Text>();
        name.text = "scene name";
        address.text = "scene address";
        auto& controller = obj.AddComponent<DashboardController>();
        controller.walletNameText = &name;
        controller.walletAddressText = &address;
        world.Frames(1);
        EXPECT_TRUE(world.engine.console().Contains(c.level, c.line)) << c.id;
        EXPECT_EQ(name.text, "scene name") << c.id;
        EXPECT_EQ(address.text, "scene address") << c.id;
        // The success line must be missing too: a controller that gave up on the labels may not
        // report an update.
        EXPECT_FALSE(world.Logged("Dashboard UI updated with wallet data from WalletManager."))
            << c.id;
    }
}

// Each label is written on its own: a missing one is named by an error line, the other is
// still written.
TEST(Dashboard, ShowsTheIdentityAndTheDemonstrationTexts) {
    struct Case {
        const char* id;
        bool nameLabel;
        bool addressLabel;
    };
    const Case cases[] = {
        {"both labels", true, true},
        {"no name label", false, true},
        {"no address label", true, false},
    };
    for (const Case& c : cases) {
        WalletWorld world(/*withBackend=*/false, /*withCloud=*/false);
        world.Identity().SetWallet(std::string("5Address"));
        world.Identity().SetWalletName(std::string("Hero123"));
        Engine::Engine& e = world.engine;
        auto& obj = e.CreateObject("DashboardPanel");
        // Makes a label holding a known text. The scene owns the component; the pointer stays good
        // for as long as the panel does.
        auto text = [&](const char* name) {
            Engine::Text* t = &e.CreateObject(name, &obj).AddComponent<Engine::Text>();
            t->text = "scene text";
            return t;
        };
        Engine::Text* name = text("WalletNameText");
        Engine::Text* address = text("WalletAddressText");
        auto& controller = obj.AddComponent<DashboardController>();
        // A label left out here still exists in the scene, so the test can check that its text was
        // not touched.
        if (c.nameLabel) controller.walletNameText = name;
        if (c.addressLabel) controller.walletAddressText = address;
        auto& manager = obj.AddComponent<DashboardManager>();
        manager.walletAddressText = text("Demo");
        manager.walletBalance = text("Balance");
        manager.amount = text("Amount");
        world.Frames(1);
        EXPECT_EQ(name->text, c.nameLabel ? "Hero123" : "scene text") << c.id;
        EXPECT_EQ(address->text, c.addressLabel ? "5Address" : "scene text") << c.id;
        const auto& console = world.engine.console();
        // Compares the presence of the error with the absence of the label: the line must appear
        // when the label is missing and must not appear when it is set.
        EXPECT_EQ(console.Contains(Engine::LogLevel::Error,
                                   "walletNameText is not assigned in the DashboardController."),
                  !c.nameLabel)
            << c.id;
        EXPECT_EQ(console.Contains(Engine::LogLevel::Error,
                                   "walletAddressText is not assigned in the DashboardController."),
                  !c.addressLabel)
            << c.id;
        // Expected in all three cases, so one missing label does not stop the update.
        EXPECT_TRUE(world.Logged("Dashboard UI updated with wallet data from WalletManager."))
            << c.id;
        // These texts are fixed samples and do not follow the identity, which holds "5Address"
        // here.
        EXPECT_EQ(manager.walletAddressText->text, "Demo Wallet Address: 0x1234567890abcdef");
        EXPECT_EQ(manager.walletBalance->text, "Balance: 100.25 DOT");
        EXPECT_EQ(manager.amount->text, "Amount: 25.50 DOT");
    }
}

}  // namespace

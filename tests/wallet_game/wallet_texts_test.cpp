// The fixed console texts of the create, import and login screens of "Corvanel" and of the chain
// session, each in the situation that writes it, against the loopback backend and the embedded
// cloud services.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "game/wallet/caching_manager.h"
#include "game/wallet/create_wallet.h"
#include "game/wallet/import_wallet.h"
#include "game/wallet/network_wallet_manager.h"
#include "scenes/registry.h"
#include "services/chain/bip39.h"
#include "services/wallet/wallet.h"
#include "wallet_world.h"

namespace {

using namespace WalletTest;
namespace Cloud = Services::Cloud;
using Engine::LogLevel;

// Drives the hub, create, import and login flows and checks the console line that each situation
// leaves behind. A TextCase holds the steps, the expected level and text, and optionally a scene
// that must load afterwards. RunTextCases gives each case a fresh Hub, so stored files and cloud
// accounts do not carry over between cases. The steps seed wallets or accounts first where they
// need them, then open the hub, fill in fields and call the screens' handlers. The runner then
// keeps ticking the engine until the line appears or time runs out.
constexpr const char* kPhrase =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
constexpr const char* kPassword = "Secret#12";  // passes the screens' rule and the library's
constexpr const char* kEmail = "player@example.org";
// These prefixes end in a slash so that a child's path can be appended directly. Looking up the
// screen object itself needs the path without the slash, as Create() spells it.
const std::string kCreate = "Canvas/CreateWalletScreen/";
const std::string kImport = "Canvas/ImportScreen/";
const std::string kHub = "Canvas/Hub/";

// The embedded services, except that a player-name update asks for a name the service refuses.
class RefusingNameUpdates final : public Cloud::ICloudServices {
public:
    // Shares ownership of the wrapped service and forwards to it without a null check, so inner
    // must be set. Apart from UpdatePlayerName, the overrides pass their arguments and completions
    // through unchanged.
    explicit RefusingNameUpdates(std::shared_ptr<Cloud::ICloudServices> inner)
        : inner_(std::move(inner)) {}
    std::size_t Poll() override { return inner_->Poll(); }
    Cloud::ServicesState State() const override { return inner_->State(); }
    void Initialize(Cloud::Completion<Cloud::Done> done) override {
        inner_->Initialize(std::move(done));
    }
    void SignInAnonymously(Cloud::Completion<Cloud::PlayerInfo> done) override {
        inner_->SignInAnonymously(std::move(done));
    }
    void SignInWithUsernamePassword(std::string u, std::string p,
                                    Cloud::Completion<Cloud::PlayerInfo> done) override {
        inner_->SignInWithUsernamePassword(std::move(u), std::move(p), std::move(done));
    }
    void SignUpWithUsernamePassword(std::string u, std::string p,
                                    Cloud::Completion<Cloud::PlayerInfo> done) override {
        inner_->SignUpWithUsernamePassword(std::move(u), std::move(p), std::move(done));
    }
    void SignOut(bool clearCredentials) override { inner_->SignOut(clearCredentials); }
    void SignOutSparingOnlyKey() override { inner_->SignOutSparingOnlyKey(); }
    bool IsSignedIn() const override { return inner_->IsSignedIn(); }
    bool SessionTokenExists() const override { return inner_->SessionTokenExists(); }
    std::string PlayerId() const override { return inner_->PlayerId(); }
    std::string PlayerName() const override { return inner_->PlayerName(); }
    // Drops the requested name and forwards a fixed one instead. The refusal therefore comes from
    // the wrapped service itself and reaches the caller through its own completion, not through an
    // error made up here.
    void UpdatePlayerName(std::string, Cloud::Completion<std::string> done) override {
        inner_->UpdatePlayerName("", std::move(done));
    }
    Cloud::SubscriptionId Subscribe(Cloud::AuthEvent event,
                                    std::function<void()> listener) override {
        return inner_->Subscribe(event, std::move(listener));
    }
    void Unsubscribe(Cloud::SubscriptionId id) override { inner_->Unsubscribe(id); }
    void AddPlayerScore(std::string id, double score, Cloud::ScoreMetadata metadata,
                        Cloud::Completion<Cloud::LeaderboardEntry> done) override {
        inner_->AddPlayerScore(std::move(id), score, std::move(metadata), std::move(done));
    }
    void GetScores(std::string id, Cloud::GetScoresOptions options,
                   Cloud::Completion<Cloud::ScoresPage> done) override {
        inner_->GetScores(std::move(id), options, std::move(done));
    }

private:
    std::shared_ptr<Cloud::ICloudServices> inner_;
};

// One start of the hub in a world of its own.
struct Hub {
    WalletWorld world;

    // Loads the hub and runs two frames before a step touches it. Cases that need a stored wallet,
    // an existing account or a replaced cloud service set that up before calling this.
    void Open() {
        world.engine.RegisterScene("Corvanel", Scenes::BuildCorvanel);
        world.engine.LoadScene("Corvanel");
        world.Frames(2);
    }
    // The screens are live once their hub button has opened them.
    CreateWallet& OpenCreate() {
        world.Click(kHub + "MainButtons/CreateWalletButton");
        world.Frames(2);
        return Create();
    }
    // Looks the screen up by path and throws when the object or component is not there, so the
    // scene must be loaded first.
    CreateWallet& Create() { return world.Get<CreateWallet>("Canvas/CreateWalletScreen"); }
    ImportWallet& OpenImport() {
        world.Click(kHub + "MainButtons/ImportWalletButton");
        world.Frames(2);
        return Import();
    }
    // Finds the component by type and dereferences the result directly, so this may be called only
    // while the hub scene is loaded.
    ImportWallet& Import() { return *world.engine.FindObjectOfType<ImportWallet>(); }
    // Picks dropdown value 1, which the login cases use for the one wallet they stored before
    // opening the hub.
    void SelectStoredWallet() { world.Get<Engine::Dropdown>(kHub + "WalletDropdown").SetValue(1); }
    // Destroys the holder that the boot scene created, then runs a frame before the next step. The
    // holder must still exist when this is called, and world.Identity() must not be used
    // afterwards because it dereferences the instance.
    void RemoveIdentityHolder() {
        world.engine.Destroy(WalletManager::Instance()->gameObject());
        world.Frames(1);
    }
    // Name, e-mail and password as a player types them on the create screen.
    void FillCreate(const std::string& name, const std::string& password = kPassword) {
        // Opens the screen first, then types the same password into both fields so that the
        // confirmation matches. The final button is left to the caller, which can still change the
        // world before the creation starts.
        OpenCreate();
        world.Type(kCreate + "WalletNameScreen/WalletNameField", name);
        world.Type(kCreate + "WalletNameScreen/EmailField", kEmail);
        world.Type(kCreate + "PasswordScreen/PasswordField", password);
        world.Type(kCreate + "PasswordScreen/ConfirmPasswordField", password);
    }
    // The same on the import screen, with the phrase.
    void FillImport(const std::string& name, const std::string& password = kPassword) {
        // Only fills in the fields. The caller runs OnPasswordSetupCompleted and the import step
        // itself, so a case can place a disturbance before, between or after them.
        OpenImport();
        world.Type(kImport + "ImportWalletPanel/WalletNameField", name);
        world.Type(kImport + "ImportWalletPanel/MnemonicField", kPhrase);
        world.Type(kImport + "ImportWalletPanel/EmailField", kEmail);
        world.Type(kImport + "ImportPasswordPanel/PasswordField", password);
        world.Type(kImport + "ImportPasswordPanel/ConfirmPasswordField", password);
    }
    // Creates a wallet through the keystore library without going through the screens. Returns its
    // address, or an empty string when the library gives no wallet. The password is kPassword,
    // which is what a later login has to type.
    std::string Store(const std::string& name) {
        // Read once per process and reused by later worlds. That works because the list comes from
        // the source tree's data folder, not from a world's temp folder.
        static const auto words =
            Services::Chain::WordList::FromFile(DataDir() / "bip39-english.txt");
        (void)Assets::Scripts::CachingManager::GetInstance();
        auto w = Services::Keystore::WalletLibrary::CreateFromMnemonic(
            kPassword, kPhrase, Services::Chain::KeyType::Sr25519, words, name);
        return w ? w->GetAccount().GetAddress() : std::string();
    }
    // Registers a cloud account and leaves nobody signed in, so the flow under test starts signed
    // out but meets an existing name. The name must still be free in this world, otherwise the
    // check on the result fails.
    void SignUp(const std::string& name, const std::string& password) {
        auto& cloud = *world.cloud;
        bool done = false;
        cloud.Initialize([&](auto) {
            // Sign-up is issued from inside the initialisation's completion, so it starts only
            // once that has finished.
            cloud.SignUpWithUsernamePassword(name, password, [&](auto r) {
                EXPECT_TRUE(r.Ok());
                cloud.SignOut(true);
                done = true;
            });
        });
        // The callbacks capture locals by reference, so the function waits here until the
        // innermost one has run.
        ASSERT_TRUE(world.RunUntil([&] { return done; }));
    }
    // A line of `level` that starts with `prefix` (the rest is the service's own message).
    bool Wrote(LogLevel level, const std::string& prefix) {
        // rfind with start position 0 can match only at the very beginning, so a line that merely
        // contains the prefix further on does not count.
        for (const Engine::LogLine& l : world.engine.console().Lines())
            if (l.level == level && l.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

struct TextCase {
    const char* name;
    // Receives a new hub and brings it to the point where the line is written or about to be
    // written. The steps need not wait for the line, because the runner does that.
    std::function<void(Hub&)> steps;
    LogLevel level;
    std::string line;  // the whole line, or its fixed start when `prefixOnly`
    bool prefixOnly = false;
    // The flow goes on to this scene after the line (empty: nothing is loaded).
    const char* thenScene = "";
};

void RunTextCases(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        // Adds the case name to failures raised anywhere below, including those inside the steps
        // and the helpers they call.
        SCOPED_TRACE(c.name);
        // Built anew for each case and destroyed at the end of the iteration, along with its
        // engine, temp folder, backend and cloud services.
        Hub hub;
        // A failing ASSERT inside the steps returns only from that lambda, so the waits below
        // still run.
        c.steps(hub);
        const auto written = [&] {
            return c.prefixOnly ? hub.Wrote(c.level, c.line)
                                : hub.world.engine.console().Contains(c.level, c.line);
        };
        // RunUntil tests the condition before its first frame, so a line already written passes at
        // once. Otherwise it has 20 seconds to appear, and a failure prints the whole console.
        EXPECT_TRUE(hub.world.RunUntil(written, 20s)) << hub.world.ConsoleText();
        // Reads the first character, so thenScene must point to a string and may not be null. This
        // wait starts after the one for the line and has its own 30 seconds.
        if (*c.thenScene) {
            EXPECT_TRUE(hub.world.RunUntil(
                [&] { return hub.world.engine.IsSceneLoaded(c.thenScene); }, 30s))
                << hub.world.ConsoleText();
        }
    }
}

TEST(WalletScreenTexts, CreateScreen) {
    RunTextCases({
        {"completion without a password",
         [](Hub& h) {
             h.Open();
             h.OpenCreate().OnPasswordSetupCompleted();
         },
         LogLevel::Info, "Password is required before proceeding"},
        {"final step without a name or password",
         [](Hub& h) {
             h.Open();
             h.OpenCreate().OnCreateWalletButtonClicked();
         },
         LogLevel::Info, "Invalid wallet name or password."},
        {"an empty code sends nothing; a code without a temporary wallet goes without a body",
         [](Hub& h) {
             h.Open();
             h.OpenCreate();
             // A single blank counts as an empty code here, so the click below must write the
             // error and send no request.
             h.world.Type(kCreate + "VerificationScreen/CodeField", " ");
             h.Create().OnVerifyCodeButtonClicked();
             // Checked without running a frame in between, so the handler has to write this error
             // before it returns.
             EXPECT_TRUE(
                 h.world.engine.console().Contains(LogLevel::Error, "Verification code is empty!"));
             h.world.Type(kCreate + "VerificationScreen/CodeField", "123456");
             h.Create().OnVerifyCodeButtonClicked();
             // Asks the backend again on each call, so the same lambda serves the wait and the
             // checks after it.
             const auto checks = [&] { return h.world.backend->Requests("/auth/authenticate"); };
             ASSERT_TRUE(h.world.RunUntil([&] { return !checks().empty(); }));
             // Extra frames give a surplus request the chance to arrive before the count. The
             // blank code should add none and "123456" one, which makes exactly one.
             h.world.Frames(10);
             ASSERT_EQ(checks().size(), 1u);
             // The code travels in the Authorization header as a bearer value, not in the body.
             EXPECT_EQ(checks()[0].authorization, "Bearer 123456");
             EXPECT_EQ(checks()[0].body, "");
         },
         LogLevel::Error, "Wallet address is invalid or missing!"},
        {"no identity holder: the creation goes on",
         [](Hub& h) {
             h.Open();
             h.FillCreate("Hero123");
             // Removed after the fields are filled and just before the final step, so the missing
             // holder is met by the creation itself.
             h.RemoveIdentityHolder();
             h.Create().OnCreateWalletButtonClicked();
         },
         LogLevel::Error, "WalletManager.Instance is null! Cannot set current wallet.", false,
         "MainMenu"},
        {"the cloud refuses the sign-up: the creation goes on",
         [](Hub& h) {
             // Takes the name beforehand with a different password, so the sign-up made by the
             // creation runs into an existing account and is refused.
             h.SignUp("Hero123", "Other#123x");
             h.Open();
             h.FillCreate("Hero123");
             h.Create().OnCreateWalletButtonClicked();
         },
         LogLevel::Error, "Authentication error: ", true, "MainMenu"},
        {"the cloud refuses the player name: the creation goes on",
         [](Hub& h) {
             // Installed before Open builds the screens, so they run against the wrapper.
             // world.cloud still points to the wrapped service, and both share one state.
             Game::Platform::InstallCloud(h.world.engine,
                                          std::make_shared<RefusingNameUpdates>(h.world.cloud));
             h.Open();
             h.FillCreate("Hero123");
             h.Create().OnCreateWalletButtonClicked();
         },
         LogLevel::Error, "Failed to update PlayerName: ", true, "MainMenu"},
    });
}

TEST(WalletScreenTexts, ImportScreen) {
    RunTextCases({
        {"the screen starts",
         [](Hub& h) {
             h.Open();
             h.OpenImport();
         },
         LogLevel::Info, "ImportWallet Start called. Object is active."},
        {"a name without a digit",
         [](Hub& h) {
             h.Open();
             h.OpenImport();
             // Typing alone triggers the verdict; no button is pressed. "Imported" has a capital
             // and enough letters but no digit, while "Imported1" in the next case passes.
             h.world.Type(kImport + "ImportWalletPanel/WalletNameField", "Imported");
         },
         LogLevel::Info, "Invalid Wallet Name"},
        {"an accepted name",
         [](Hub& h) {
             h.Open();
             h.OpenImport();
             h.world.Type(kImport + "ImportWalletPanel/WalletNameField", "Imported1");
         },
         LogLevel::Info, "Valid Wallet Name"},
        {"completion without a password",
         [](Hub& h) {
             h.Open();
             // The import screen reports this as an error and ends the text with a full stop. The
             // create screen's line is Info and has none, so the two expectations are not
             // interchangeable.
             h.OpenImport().OnPasswordSetupCompleted();
         },
         LogLevel::Error, "Password is required before proceeding."},
        {"code mail without an e-mail address",
         [](Hub& h) {
             h.Open();
             h.OpenImport().SendVerification();
         },
         LogLevel::Error, "Email Address is empty!"},
        {"import without a name, password or phrase",
         [](Hub& h) {
             h.Open();
             h.OpenImport().OnImportWalletButtonClicked();
         },
         LogLevel::Info, "Invalid wallet details."},
        {"the library refuses the temporary wallet",
         [](Hub& h) {
             h.Open();
             h.FillImport("Imported1");
             // After the name step passed, a file the library cannot read appears under the name.
             std::ofstream(h.world.dir.Path() / "Imported1.json") << "{not a keystore";
             // The unreadable file is already there when this step tries to make the temporary
             // wallet, so the failure shows up here and not in the later import.
             h.Import().OnPasswordSetupCompleted();
         },
         LogLevel::Error, "Failed to import wallet from mnemonic."},
        {"the library refuses the create",
         [](Hub& h) {
             h.Open();
             h.FillImport("Imported1");
             // Runs before the broken file exists, so the temporary wallet is not what fails. With
             // the two steps swapped, this would repeat the previous case.
             h.Import().OnPasswordSetupCompleted();
             // After the name step passed, a file the library cannot read appears under the
             // name; the library keeps it rather than replace it, so the import fails.
             std::ofstream(h.world.dir.Path() / "Imported1.json") << "{not a keystore";
             h.Import().OnImportWalletButtonClicked();
         },
         LogLevel::Info, "Wallet import failed."},
        {"no identity holder: the import goes on",
         [](Hub& h) {
             h.Open();
             h.FillImport("Imported1");
             h.Import().OnPasswordSetupCompleted();
             // Comes after the password step and before the import, so only the import has to cope
             // without the holder.
             h.RemoveIdentityHolder();
             h.Import().OnImportWalletButtonClicked();
         },
         LogLevel::Error, "WalletManager.Instance is null! Cannot set current wallet.", false,
         "Main Menu"},
    });
}

TEST(WalletScreenTexts, LoginAndChainSession) {
    RunTextCases({
        {"the services cannot be initialised",
         [](Hub& h) {
             h.Store("First1");
             // Cut off before the hub opens, so the initialisation itself fails. The wallet is
             // local and can be stored regardless.
             h.world.cloud->SetReachable(false);
             h.Open();
             h.SelectStoredWallet();
         },
         LogLevel::Error, "Failed to initialize Veyra Services: ", true},
        {"the sign-in cannot reach the services",
         [](Hub& h) {
             h.Store("First1");
             // Needs reachable services, so it must come before they are switched off. It uses the
             // stored wallet's name and password, which rules out wrong credentials as the cause.
             h.SignUp("First1", kPassword);
             h.Open();
             h.SelectStoredWallet();
             // Waiting for this line before cutting the connection makes the sign-in fail; cutting
             // it earlier would produce the initialisation error of the previous case.
             ASSERT_TRUE(h.world.WaitForLog("Veyra Services initialized successfully."));
             h.world.Type(kHub + "LoginPanel/PasswordField", kPassword);
             h.world.cloud->SetReachable(false);
             h.world.Click(kHub + "LoginPanel/LoginButton");
         },
         LogLevel::Error, "Network error during VGS login: ", true},
        {"a stored file that does not load",
         [](Hub& h) {
             // The JSON stops after its first key, so it cannot be parsed. The temporary stream
             // closes at the end of the statement, which puts the content on disk before the
             // session looks for it.
             std::ofstream(h.world.dir.Path() / "Broken1.json") << "{\"KeyType\":";
             auto& session = h.world.engine.CreateObject("NetworkWalletManager")
                                 .AddComponent<Assets::Scripts::NetworkWalletManager>();
             h.world.Frames(1);
             EXPECT_FALSE(session.LoadWallet(std::string("Broken1")));
         },
         LogLevel::Info, "Couldn't load wallet Broken1"},
        {"a wallet chosen without an identity holder",
         [](Hub& h) {
             h.Store("Alpha1");
             auto& session = h.world.engine.CreateObject("NetworkWalletManager")
                                 .AddComponent<Assets::Scripts::NetworkWalletManager>();
             h.world.Frames(1);
             h.RemoveIdentityHolder();
             // The load still succeeds without the holder; only the warning tells that the address
             // could not be passed on.
             EXPECT_TRUE(session.LoadWallet(std::string("Alpha1")));
         },
         LogLevel::Warning, "WalletManager instance is null. Cannot set wallet address."},
    });
}

}  // namespace

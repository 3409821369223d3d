// The request bodies the create and import screens send, as the loopback backend received
// them: field order, fixed values and each screen's own game name.
#include <string>
#include <vector>

#include "scenes/registry.h"
#include "wallet_world.h"

namespace {

using namespace WalletTest;

constexpr const char* kEmail = "player@example.org";
constexpr const char* kPassword = "Secret#12";
constexpr const char* kPhrase =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
const std::string kHub = "Canvas/Hub/";

// The address in "Temporary wallet account generated: <address>".
std::string TemporaryAddress(WalletWorld& world) {
    const std::string prefix = "Temporary wallet account generated: ";
    // The search is anchored at position 0, so a line that merely contains the prefix does not
    // count. The first match wins, and with no match the result is empty, which the test asserts
    // against.
    for (const Engine::LogLine& l : world.engine.console().Lines())
        if (l.text.rfind(prefix, 0) == 0) return l.text.substr(prefix.size());
    return {};
}

// The code the backend mailed, once it has.
std::string MailedCode(WalletWorld& world) {
    // An EXPECT and not an ASSERT, because a function that returns a value cannot use the latter.
    // After a timeout the test goes on and an empty code is typed.
    EXPECT_TRUE(world.RunUntil([&] { return !world.backend->CodeFor(kEmail).empty(); }));
    return world.backend->CodeFor(kEmail);
}

struct Sent {
    std::string path;
    std::string body;
};

// Every request of the paths a screen calls, once the code check has answered.
std::vector<Sent> Bodies(WalletWorld& world, const std::string& checkPath) {
    // Only checkPath is waited for; the other paths are read as they stand at that moment. Pass
    // the path of the last request of interest, or earlier ones may be absent from the result. The
    // result is grouped by path and not in order of arrival.
    EXPECT_TRUE(world.RunUntil([&] { return !world.backend->Requests(checkPath).empty(); }));
    std::vector<Sent> out;
    for (const char* path : {"/auth/verification-code", "/auth/authenticate", "/emails/register"})
        for (const auto& r : world.backend->Requests(path)) out.push_back({path, r.body});
    return out;
}

bool HasBody(const std::vector<Sent>& sent, const std::string& path, const std::string& body) {
    // The body is compared as plain text and not as parsed JSON, so a changed field order fails
    // just as a changed value does. One matching request is enough, which suits a path that is
    // called twice.
    for (const Sent& s : sent)
        if (s.path == path && s.body == body) return true;
    return false;
}

std::string Dump(const std::vector<Sent>& sent) {
    std::string all;
    for (const Sent& s : sent) all += s.path + " " + s.body + "\n";
    return all;
}

void OpenHub(WalletWorld& world) {
    world.engine.RegisterScene("Corvanel", Scenes::BuildCorvanel);
    world.engine.LoadScene("Corvanel");
    world.Frames(2);
}

struct Screen {
    std::vector<Sent> sent;
    std::string address;  // of the temporary wallet
};

// The create screen: code mail, code check, then the creation's register and second mail.
Screen CreateScreen() {
    // Each screen gets a world of its own, so its requests and console lines cannot mix with those
    // of the other. What is returned is held by value and outlives the world.
    WalletWorld world;
    OpenHub(world);
    const std::string c = "Canvas/CreateWalletScreen/";
    world.Click(kHub + "MainButtons/CreateWalletButton");
    world.Frames(2);
    world.Get<Engine::Toggle>(c + "MnemonicScreen/BackupToggle").SetIsOn(true);
    world.Click(c + "MnemonicScreen/NextButton");
    world.Type(c + "WalletNameScreen/WalletNameField", "Hero123");
    world.Type(c + "WalletNameScreen/EmailField", kEmail);
    world.Click(c + "WalletNameScreen/SetupButton");
    EXPECT_TRUE(world.RunUntil([&] { return world.Shown(c + "PasswordScreen"); }));
    world.Type(c + "PasswordScreen/PasswordField", kPassword);
    world.Type(c + "PasswordScreen/ConfirmPasswordField", kPassword);
    world.Click(c + "PasswordScreen/ContinueButton");
    world.Type(c + "VerificationScreen/CodeField", MailedCode(world));
    world.Click(c + "VerificationScreen/VerifyCodeButton");
    (void)Bodies(world, "/auth/authenticate");
    // The discarded Bodies call above serves only as a wait: creation is not started until the
    // backend has recorded the code check.
    world.Click(c + "VerificationScreen/CreateButton");
    // A braced list is evaluated from left to right, so the address is read from the console only
    // after the register request has come in.
    return {Bodies(world, "/emails/register"), TemporaryAddress(world)};
}

// The import screen: its code mail and code check.
Screen ImportScreen() {
    WalletWorld world;
    OpenHub(world);
    const std::string i = "Canvas/ImportScreen/";
    world.Click(kHub + "MainButtons/ImportWalletButton");
    world.Type(i + "ImportWalletPanel/WalletNameField", "Imported1");
    world.Type(i + "ImportWalletPanel/MnemonicField", kPhrase);
    world.Type(i + "ImportWalletPanel/EmailField", kEmail);
    world.Click(i + "ImportWalletPanel/SetupButton");
    EXPECT_TRUE(world.RunUntil([&] { return world.Shown(i + "ImportPasswordPanel"); }));
    world.Type(i + "ImportPasswordPanel/PasswordField", kPassword);
    world.Type(i + "ImportPasswordPanel/ConfirmPasswordField", kPassword);
    world.Click(i + "ImportPasswordPanel/ContinueButton");
    world.Type(i + "ImportVerificationPanel/CodeField", MailedCode(world));
    world.Click(i + "ImportVerificationPanel/VerifyCodeButton");
    // The run ends at the code check, which is why the table below has no register row for import.
    return {Bodies(world, "/auth/authenticate"), TemporaryAddress(world)};
}

TEST(WalletRequestBodies, EachScreenSendsItsOwnFieldsInOrder) {
    const Screen create = CreateScreen();
    // The address goes into the expected bodies, so an empty one would make the comparison
    // meaningless. The test stops here instead.
    ASSERT_FALSE(create.address.empty());
    const Screen import = ImportScreen();
    ASSERT_FALSE(import.address.empty());
    const std::vector<Sent>& created = create.sent;
    const std::vector<Sent>& imported = import.sent;
    const std::string& createdAt = create.address;
    const std::string& importedAt = import.address;

    const std::string email = std::string("{\"email_address\":\"") + kEmail + "\"";
    // Field order is part of the expectation: authenticate has game_name before wallet_address,
    // register the other way round. Game names are compared letter by letter for each row,
    // capitals included, so do not merge them into one constant.
    const struct {
        const char* screen;
        const std::vector<Sent>& sent;
        const char* path;
        std::string body;
    } cases[] = {
        {"create", created, "/auth/verification-code",
         email + ",\"language\":\"English\",\"wallet_address\":\"" + createdAt +
             "\",\"game_name\":\"Keepvale: Tower Defense\"}"},
        {"create", created, "/auth/authenticate",
         email + ",\"category\":\"Vantor\",\"game_name\":\"Keepvale: Tower Defense\"," +
             "\"wallet_address\":\"" + createdAt + "\"}"},
        {"create", created, "/emails/register",
         email + ",\"wallet_address\":\"" + createdAt +
             "\",\"game_name\":\"Keepvale: Tower Defense\"}"},
        {"import", imported, "/auth/verification-code",
         email + ",\"language\":\"English\",\"wallet_address\":\"" + importedAt +
             "\",\"game_name\":\"Starvane Conquest\"}"},
        {"import", imported, "/auth/authenticate",
         email + ",\"category\":\"Vantor\",\"game_name\":\"StarVane Conquest\"," +
             "\"wallet_address\":\"" + importedAt + "\"}"},
    };
    // The check does not stop at the first mismatch, so one run reports every row that fails,
    // together with what was really sent.
    for (const auto& k : cases)
        EXPECT_TRUE(HasBody(k.sent, k.path, k.body))
            << k.screen << " " << k.path << " should send\n  " << k.body << "\nsent:\n"
            << Dump(k.sent);
}

}  // namespace

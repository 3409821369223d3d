// The keystore storage hooks that CachingManager installs.
#include "game/wallet/caching_manager.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "services/chain/bip39.h"
#include "services/wallet/wallet.h"
#include "wallet_world.h"

namespace {

using Assets::Scripts::CachingManager;
using Services::Keystore::WalletLibrary;
using namespace WalletTest;

// Checks how keystore files reach the disk through the hooks of CachingManager: which names are
// taken, what a failed or killed write leaves behind, and which of the persistent and the packaged
// folder is read first. The fixture builds a world with a temporary folder and adds the component;
// the tests then create and load wallets through WalletLibrary and compare the files themselves.
// Two tests fork, so that a size limit or a kill hits a child while the parent inspects the same
// folder.
constexpr const char* kPhrase =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
constexpr const char* kPassword = "Secret#12";

const Services::Chain::WordList& Words() {
    static const auto words = Services::Chain::WordList::FromFile(DataDir() / "bip39-english.txt");
    return words;
}

// A file that cannot be opened gives an empty string, so comparing it with an expected text fails
// instead of throwing.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CachingManagerNames, RefusesNamesThatLeaveTheFolder) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"Hero123.json", true}, {"../Hero123.json", false},
        {"a/b.json", false},    {"a\\b.json", false},
        {".Hero.json", false},  {".json", false},
        {"Hero123.txt", false}, {"settings.json", false},
        {"config.json", false}, {"", false},
        {"/etc/x.json", false}, {"..json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CachingManager::IsKeystoreFileName(c.name), c.ok) << c.name;
    // The explicit length of 8 keeps the zero byte and the "b.json" behind it. Built from a plain
    // C string, the name would end at "a" and the case would test something else.
    EXPECT_FALSE(CachingManager::IsKeystoreFileName(std::string("a\0b.json", 8)));
}

class CachingManagerTest : public ::testing::Test {
protected:
    // No cloud worker: the tests fork, and the child should find no other thread.
    CachingManagerTest() : world(/*withBackend=*/false, /*withCloud=*/false) {
        manager = &world.engine.CreateObject("CachingManager").AddComponent<CachingManager>();
    }
    std::filesystem::path Folder() const { return world.dir.Path(); }
    // Ships a keystore named `name` as packaged data in `packaged` (beside the word list), and
    // only there; returns the wallet it holds.
    std::optional<Services::Keystore::Wallet> StorePackaged(const TempDir& packaged,
                                                            const std::string& name) {
        std::filesystem::copy_file(DataDir() / "bip39-english.txt",
                                   packaged.Path() / "bip39-english.txt");
        // From here on wallets are written to the persistent folder and packaged data is looked up
        // in the given one, so the creation below lands in the persistent folder first.
        Game::Platform::InstallStorage(world.engine, Folder(), packaged.Path());
        auto made = WalletLibrary::CreateFromMnemonic(
            kPassword, kPhrase, Services::Chain::KeyType::Sr25519, Words(), name);
        // Moving the file, not copying it, leaves the persistent folder without the name, so a
        // later load can only find the packaged keystore.
        if (made)
            std::filesystem::rename(Folder() / (name + ".json"),
                                    packaged.Path() / (name + ".json"));
        return made;
    }

    WalletWorld world;
    CachingManager* manager = nullptr;
};

TEST_F(CachingManagerTest, CreatesReadsAndUnlocksThroughThePersistentFolder) {
    EXPECT_EQ(manager->PersistentPath(), Folder().string());
    EXPECT_TRUE(world.Logged(Folder().string()));
    auto created = WalletLibrary::CreateFromMnemonic(
        kPassword, kPhrase, Services::Chain::KeyType::Sr25519, Words(), "Hero123");
    ASSERT_TRUE(created);
    const auto file = Folder() / "Hero123.json";
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 means that only the owner may read and write the
    // keystore.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = ReadAll(file);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(text.rfind("{\"KeyType\":1,\"PublicKey\":\"", 0), 0u) << text;

    auto loaded = WalletLibrary::LoadByName("Hero123");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetAccount().GetAddress(), created->GetAccount().GetAddress());
    EXPECT_FALSE(loaded->Unlock("Wrong#123"));
    EXPECT_TRUE(loaded->Unlock(kPassword));
}

TEST_F(CachingManagerTest, HooksOutliveTheComponentAndRefuseEscapingNames) {
    world.engine.Destroy(manager->gameObject());
    world.Frames(1);
    // The hooks are fetched after the component is gone, so whatever they need must not live in
    // it. The manager pointer must not be used from here on.
    auto hooks = Services::Keystore::CurrentStorageHooks();
    hooks.WritePersistentFile("Plain1.json", "{}");
    EXPECT_TRUE(hooks.PersistentFileExists("Plain1.json"));
    EXPECT_EQ(hooks.ReadPersistentFile("Plain1.json"), "{}");
    EXPECT_THROW(hooks.WritePersistentFile("../Escape1.json", "{}"), std::exception);
    EXPECT_FALSE(std::filesystem::exists(Folder().parent_path() / "Escape1.json"));
    // This path leads back to the file written above, so false shows that the name is refused for
    // its form and not because nothing is there.
    EXPECT_FALSE(hooks.PersistentFileExists("../" + Folder().filename().string() + "/Plain1.json"));
    EXPECT_THROW((void)hooks.ReadPersistentFile("/etc/passwd.json"), std::exception);
    EXPECT_FALSE(hooks.PackagedDataExists("../Escape1.json"));
    EXPECT_THROW((void)hooks.ReadPackagedData("../Escape1.json"), std::exception);
    // A wallet named like the settings file would replace the stored settings.
    EXPECT_THROW(hooks.WritePersistentFile("settings.json", "{}"), std::exception);
}

TEST_F(CachingManagerTest, AFailedWriteKeepsTheEarlierWalletAndFailsTheCreate) {
    ASSERT_TRUE(WalletLibrary::CreateFromMnemonic(
        kPassword, kPhrase, Services::Chain::KeyType::Sr25519, Words(), "Hero123"));
    const auto file = Folder() / "Hero123.json";
    const std::string before = ReadAll(file);

    // The child may not write files larger than 64 bytes: the keystore write hits EFBIG.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The ignored signal and the limit apply to the child only. By default SIGXFSZ ends the
    // process, so without ignoring it the write would not return an error and no exception could
    // be seen.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code carries the outcome to the parent: 0 for StorageError, 1 for a reported
        // success, 2 for another exception. The child leaves by _exit, which runs no destructors
        // or exit handlers, so it does not tear down the fixture that the parent still uses.
        int code = 3;
        try {
            (void)WalletLibrary::CreateFromMnemonic(
                "Other#123", kPhrase, Services::Chain::KeyType::Sr25519, Words(), "Hero123");
            code = 1;  // reported as a success
        } catch (const Services::Keystore::StorageError&) {
            code = 0;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit status means something only if the child ended by itself, so this is asserted
    // before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write must raise StorageError";

    EXPECT_EQ(ReadAll(file), before);
    // Looks for the fixed start of the temporary name, because the part after the hyphen varies
    // from write to write.
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        EXPECT_EQ(entry.path().filename().string().find(".Hero123.json.tmp-"), std::string::npos)
            << "temporary file left behind";
    auto loaded = WalletLibrary::LoadByName("Hero123");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->Unlock(kPassword));
}

// Two valid texts of the same wallet are made first. A child then overwrites the file with them in
// turn until it is killed, and the file must equal one of the two texts and still unlock. A
// half-written mixture would match neither.
TEST_F(CachingManagerTest, KillsDuringOverwritesLeaveOneWholeWallet) {
    auto a = WalletLibrary::CreateFromMnemonic(
        kPassword, kPhrase, Services::Chain::KeyType::Sr25519, Words(), "Hero123");
    ASSERT_TRUE(a);
    const std::string first = ReadAll(Folder() / "Hero123.json");
    ASSERT_TRUE(WalletLibrary::CreateFromMnemonic(
        kPassword, kPhrase, Services::Chain::KeyType::Sr25519, Words(), "Hero123"));
    const std::string second = ReadAll(Folder() / "Hero123.json");
    ASSERT_NE(first, second);  // fresh IV each time
    const auto hooks = CachingManager::MakeHooks(Folder());

    for (int round = 0; round < 20; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The loop has no exit; the child ends only by the parent's SIGKILL.
            for (int i = 0;; ++i) hooks.WritePersistentFile("Hero123.json", i % 2 ? first : second);
        }
        // The delay grows from 500 microseconds in round 0 to 500 + 700 * 19 = 13800 in round 19,
        // so the kills fall at different points of a write.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 700 * round));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The child has been waited for by now, so nothing writes to the file while it is read.
        const std::string now = ReadAll(Folder() / "Hero123.json");
        ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now;
        auto loaded = WalletLibrary::LoadByName("Hero123");
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->Unlock(kPassword));
        // A kill in mid-write can leave the child's temporary file, which is cleared so that the
        // rounds do not pile them up.
        Engine::RemoveStaleTempFiles(Folder() / "Hero123.json");
    }
}

TEST_F(CachingManagerTest, PackagedWalletsAreReadOnTheMainThreadAndPersistentFilesWin) {
    TempDir packaged;
    auto made = StorePackaged(packaged, "Packed1");
    ASSERT_TRUE(made);

    // A worker thread's load waits for the main thread's lookup.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = WalletLibrary::LoadByName("Packed1").has_value() ? 1 : 0; });
    // The main thread must keep running frames until the worker is done. Joining first would block
    // the thread that the worker's lookup waits for, and neither would go on.
    ASSERT_TRUE(world.RunUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 1);

    // The same name in the persistent folder is read first.
    ASSERT_TRUE(WalletLibrary::CreateFromMnemonic(kPassword,
                                                  "abandon abandon abandon abandon abandon abandon "
                                                  "abandon abandon abandon abandon abandon about",
                                                  Services::Chain::KeyType::Sr25519, Words(),
                                                  "Packed1"));
    auto persistent = WalletLibrary::LoadByName("Packed1");
    ASSERT_TRUE(persistent);
    // The second wallet comes from another phrase, so its address tells which of the two files was
    // read.
    EXPECT_NE(persistent->GetAccount().GetAddress(), made->GetAccount().GetAddress());
}

TEST_F(CachingManagerTest, WithoutADispatcherAPackagedOnlyWalletLoadsOnTheMainThreadOnly) {
    TempDir packaged;
    auto made = StorePackaged(packaged, "Packed1");
    ASSERT_TRUE(made);
    world.engine.Destroy(*world.engine.Find("MainThreadExecutor"));
    world.Frames(1);
    ASSERT_FALSE(Assets::Scripts::VeyraMainThreadDispatcher::Exists());

    // The main thread keeps its identity and reads the packaged data itself.
    auto loaded = WalletLibrary::LoadByName("Packed1");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetAccount().GetAddress(), made->GetAccount().GetAddress());
    // A worker has no dispatcher to hand the read to.
    int result = -1;
    std::thread worker([&] {
        try {
            result = WalletLibrary::LoadByName("Packed1").has_value() ? 1 : 0;
        } catch (const std::exception&) {
            result = 2;
        }
    });
    worker.join();
    // No wallet (0) and an exception (2) both pass; only a successful load from the worker is
    // ruled out.
    EXPECT_NE(result, 1);
}

}  // namespace

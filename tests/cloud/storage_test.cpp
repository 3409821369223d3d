// What the service leaves on disk: read the database and the token file directly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cloud/cloud_fixture.h"
#include "services/cloud/detail/sqlite.h"

namespace CloudTest {
namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

Db OpenDb(const fs::path& path) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Db db(raw);
    EXPECT_EQ(rc, SQLITE_OK);
    return db;
}

Stmt Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &raw, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    return Stmt(raw);
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

unsigned Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

class CloudStorage : public CloudFixture {};

TEST_F(CloudStorage, PasswordsOnlyAsArgon2idStrings) {
    const std::string passwords[] = {"Secret_Pass1", "Other#Pass22"};
    ASSERT_TRUE(SignUp("first_user", passwords[0]).Ok());
    ASSERT_TRUE(SignUp("second_user", passwords[1]).Ok());
    ASSERT_TRUE(SignIn("first_user", passwords[0]).Ok());

    Db db = OpenDb(DbPath());
    auto st = Prepare(db.get(), "SELECT password_hash FROM accounts");
    int n = 0;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        std::string h = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        EXPECT_EQ(h.rfind("$argon2id$", 0), 0u) << h;
        EXPECT_NE(h.find("m=65536"), std::string::npos) << "interactive memory limit or more";
        ++n;
    }
    EXPECT_EQ(n, 2);
    svc.reset();  // close, so the WAL is checkpointed into the file
    for (const char* suffix : {"", "-wal"}) {
        fs::path p = DbPath().string() + suffix;
        if (!fs::exists(p)) continue;
        std::string bytes = ReadAll(p);
        for (const auto& pw : passwords) EXPECT_EQ(bytes.find(pw), std::string::npos) << p;
    }
    svc = Make();
}

TEST_F(CloudStorage, OnlyTheTokenHashIsStoredAndTheTokenFileIsPrivate) {
    ASSERT_TRUE(Anonymous().Ok());
    std::string hex = ReadAll(TokenPath());
    ASSERT_EQ(hex.size(), 64u);
    unsigned char token[32];
    size_t len = 0;
    ASSERT_EQ(sodium_hex2bin(token, sizeof token, hex.data(), hex.size(), nullptr, &len, nullptr),
              0);
    ASSERT_EQ(len, 32u);
    EXPECT_EQ(Mode(TokenPath()), 0600u);
    EXPECT_EQ(Mode(DbPath()), 0600u);
    for (const char* side : {"-wal", "-shm"}) {
        fs::path p = DbPath().string() + side;
        if (fs::exists(p)) {
            EXPECT_EQ(Mode(p), 0600u) << p;
        }
    }
    for (const auto& entry : fs::directory_iterator(TokenPath().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("cloud_session_token.tmp"),
                  std::string::npos)
            << "temporary file left: " << entry.path();

    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, token, sizeof token, nullptr, 0);
    Db db = OpenDb(DbPath());
    auto st = Prepare(db.get(), "SELECT token_hash FROM sessions");
    ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
    ASSERT_EQ(sqlite3_column_bytes(st.get(), 0), 32);
    std::string stored(static_cast<const char*>(sqlite3_column_blob(st.get(), 0)), 32);
    EXPECT_EQ(stored, std::string(reinterpret_cast<char*>(hash), 32));
    EXPECT_NE(stored, std::string(reinterpret_cast<char*>(token), 32));
    st.reset();
    db.reset();

    svc.reset();
    for (const char* suffix : {"", "-wal"}) {
        fs::path p = DbPath().string() + suffix;
        if (!fs::exists(p)) continue;
        std::string bytes = ReadAll(p);
        EXPECT_EQ(bytes.find(std::string(reinterpret_cast<char*>(token), 32)), std::string::npos);
        EXPECT_EQ(bytes.find(hex), std::string::npos);
    }
    svc = Make();
}

// Stored hashes follow the service's cost: a sign-in under the same limits leaves the hash as
// it is, one under raised limits rehashes the password, which still signs in.
TEST_F(CloudStorage, PasswordRehashedAtSignInWhenTheLimitsRise) {
    ASSERT_TRUE(SignUp("first_user").Ok());
    auto storedHash = [&] {
        Db db = OpenDb(DbPath());
        auto st = Prepare(db.get(), "SELECT password_hash FROM accounts");
        EXPECT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    };
    const std::string first = storedHash();
    ASSERT_TRUE(SignIn("first_user").Ok());
    EXPECT_EQ(storedHash(), first);

    svc.reset();
    EmbeddedCloudOptions o;
    o.folder = folder;
    o.passwordOpsLimit = 3;
    svc = std::make_unique<EmbeddedCloudServices>(std::move(o));
    ASSERT_TRUE(Init(*svc).Ok());
    ASSERT_TRUE(SignIn("first_user").Ok());
    const std::string raised = storedHash();
    EXPECT_NE(raised.find("t=3"), std::string::npos) << raised;
    EXPECT_TRUE(SignIn("first_user").Ok());
}

// A FIFO where the token file should be is no stored session, even one a writer has filled
// with a valid token: the start sees no token, the sign-in does not wait for a writer, makes a
// new account and stores its token as a file.
TEST_F(CloudStorage, AFifoInTheTokensPlaceIsNoToken) {
    auto first = Anonymous();
    ASSERT_TRUE(first.Ok());
    svc->SignOut(false);
    const std::string token = ReadAll(TokenPath());
    fs::remove(TokenPath());
    ASSERT_EQ(::mkfifo(TokenPath().c_str(), 0600), 0);
    const int writer = ::open(TokenPath().c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, token.data(), token.size()), static_cast<ssize_t>(token.size()));
    Restart();
    EXPECT_FALSE(svc->SessionTokenExists());
    auto next = Anonymous();
    ::close(writer);
    ASSERT_TRUE(next.Ok());
    EXPECT_NE(next.Value().playerId, first.Value().playerId);
    ASSERT_TRUE(fs::is_regular_file(TokenPath()));  // reading a FIFO would wait
    EXPECT_EQ(ReadAll(TokenPath()).size(), 64u);
}

// Reading, writing and removing the token file leaves no descriptor open, however often the
// player signs in and out.
TEST_F(CloudStorage, TokenFileLeavesNoDescriptorOpen) {
    auto openFds = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    auto cycle = [&] {
        ASSERT_TRUE(Anonymous().Ok());
        svc->SignOut(false);
        ASSERT_TRUE(Anonymous().Ok());  // resumed from the file
        svc->SignOut(true);
        Drain();
    };
    cycle();
    const auto before = openFds();
    for (int i = 0; i < 5; ++i) cycle();
    EXPECT_EQ(openFds(), before);
}

TEST_F(CloudStorage, DatabaseUsesWriteAheadLog) {
    Db db = OpenDb(DbPath());
    auto st = Prepare(db.get(), "PRAGMA journal_mode");
    ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)), "wal");
}

// A name taken meanwhile through another connection is told apart by the unique constraint's
// own code, which the store's connections report.
TEST_F(CloudStorage, AUniqueClashReportsItsOwnCode) {
    using namespace Services::Cloud::Detail;
    Connection db((fs::path(folder) / "clash.db").string());
    db.Exec("CREATE TABLE t (name TEXT UNIQUE)");
    db.Prepare("INSERT INTO t VALUES (?1)").Bind(1, "a").Run();
    try {
        db.Prepare("INSERT INTO t VALUES (?1)").Bind(1, "a").Run();
        ADD_FAILURE() << "the second row went in";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.Code(), SQLITE_CONSTRAINT_UNIQUE) << e.what();
    }
}

}  // namespace
}  // namespace CloudTest

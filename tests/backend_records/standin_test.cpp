// The local backend stand-in (tools/keepvale-backend) as a player's game meets it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "game/backend/records.h"
#include "http/support/loopback.h"

#ifdef KV_BACKEND_EXE

// POSIX leaves this declaration to the program; it is handed to posix_spawn so that the child
// inherits the test's environment.
extern char** environ;

namespace {

using namespace Assets::Scripts;
using namespace std::chrono_literals;

// A child process with its stdout on a pipe; killed and reaped if still running at the end.
class Child {
public:
    // Starts the program named by args[0], which must be a path because posix_spawn does not
    // search PATH. If the pipe cannot be made, pid_ stays -1 and Started() reports false.
    explicit Child(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        out_ = TestHttp::FileDescriptor(fds[0]);
        // The parent needs the write end only for the spawn. A reader sees end of output only when
        // every write end is closed, so this handle must not outlive the constructor.
        TestHttp::FileDescriptor write(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in the order they are added: stdout goes to the pipe, the
        // unused read end is closed, and stdin reads from /dev/null. Stderr stays that of the
        // test.
        posix_spawn_file_actions_adddup2(&actions, write.Get(), STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        std::vector<char*> argv;
        // Taken by reference because argv keeps pointers into these strings; pointers into loop
        // copies would dangle before the spawn.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // After a failed spawn the content of pid_ is unspecified, so it is set back to -1.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        // Stop and Wait set pid_ to -1 once the child is reaped, so a process id the system may
        // have reused is not signalled. SIGKILL cannot be caught, so a child that ignores other
        // signals ends too.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would kill and reap the same process a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The tests assert this before they read from, stop or wait for the child.
    bool Started() const { return pid_ > 0; }

    // Next line of output; empty when none came within the guard.
    std::string ReadLine(std::chrono::seconds guard = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + guard;
        while (true) {
            // The buffer is searched before the clock and the pipe: if one read brought two lines,
            // the next call returns the second at once, even past the deadline.
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            if (std::chrono::steady_clock::now() > deadline) return {};
            // Waits in steps of 50 ms so that the deadline is looked at again while the child is
            // silent. A timeout or an interrupted poll simply starts another round.
            pollfd p{out_.Get(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char chunk[512];
            const ssize_t n = ::read(out_.Get(), chunk, sizeof chunk);
            // Zero means the child closed its output. Text without a final newline stays in the
            // buffer and is not returned.
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Sends the signal and returns the exit status (-1 if it did not exit normally).
    int Stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // The child is reaped, so the destructor must leave this id alone. A child killed by the
        // signal itself yields -1; a status of 0 therefore shows that it caught the signal and
        // exited on its own.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Sends no signal and blocks until the child ends, so it suits only runs that are expected to
    // exit by themselves.
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    TestHttp::FileDescriptor out_;
    // Output read beyond the last returned line, kept for the next ReadLine.
    std::string buffer_;
};

// Sends one request, drives it to the end and parses the answer. The check is EXPECT because
// gtest's ASSERT cannot be used in a function that returns a value.
template <class Answer>
Answer Call(Http::HttpClient& client, const Http::HttpRequest& request) {
    auto op = client.Send(request);
    TestHttp::Drive(client, *op);
    EXPECT_EQ(op->Result(), Http::ResultKind::Success) << request.url << " " << op->Error();
    return ReadAnswer<Answer>(*op);
}

TEST(BackendStandIn, MailsACodeAndAcceptsIt) {
    // Declared before the child, so the directory is destroyed only after the process is gone.
    TestHttp::TempDir dir;
    const std::string portFile = dir.File("port");
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the number is
    // learnt from the output and from the port file.
    Child backend({KV_BACKEND_EXE, "--port", "0", "--port-file", portFile});
    ASSERT_TRUE(backend.Started());
    // Waiting for this line keeps the first request from racing the start-up. The port file, too,
    // is expected to be ready by then.
    const std::string listening = backend.ReadLine();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        listening, m, std::regex(R"(\[backend\] listening on (http://127\.0\.0\.1:(\d+)))")))
        << listening;
    int filePort = 0;
    std::ifstream(portFile) >> filePort;
    EXPECT_EQ(std::to_string(filePort), m[2].str());
    // Copied out because m is filled again by the next match.
    const std::string base = m[1].str();
    const BackendUrls urls{base, base, base};
    Http::HttpClient client;

    EXPECT_TRUE(
        Call<ValidateEmailResponse>(
            client, BuildValidateEmailRequest(urls, ValidateEmailRequestBody{"ann@example.org"}))
            .success);
    const auto invalid = Call<ValidateEmailResponse>(
        client, BuildValidateEmailRequest(urls, ValidateEmailRequestBody{"ann@example"}));
    EXPECT_FALSE(invalid.success);
    EXPECT_FALSE(invalid.message.empty());

    const EVerifyRequestBody mail{"ann@example.org", "English", "5Grw", "Keepvale: Tower Defense"};
    const auto mailed = Call<EVerifyResult>(client, BuildEmailVerificationRequest(urls, mail));
    EXPECT_TRUE(mailed.success);
    EXPECT_EQ(mailed.data.wallet_address, "5Grw");
    // The printed line takes the place of the mailbox: the test gets the six digits from here.
    const std::string line = backend.ReadLine();
    ASSERT_TRUE(std::regex_match(
        line, m, std::regex(R"(\[backend\] verification code for ann@example\.org: (\d{6}))")))
        << line;
    const std::string code = m[1].str();

    const VerifyECodeRequestBody check{"ann@example.org", "Vantor", "Keepvale: Tower Defense",
                                       "5Grw"};
    auto verify = [&](const std::string& typed) {
        return Call<VerifyECodeResult>(client,
                                       BuildEmailVerificationCodeRequest(urls, typed, check));
    };
    // If the real code happens to be 000000, 111111 is tried, so this attempt is wrong in every
    // run. The right code is accepted afterwards, so failed attempts do not use it up.
    EXPECT_FALSE(verify("000000" == code ? "111111" : "000000").success);
    EXPECT_FALSE(verify(" " + code).success);  // the credential is compared as sent
    const auto accepted = verify(code);
    EXPECT_TRUE(accepted.success);
    EXPECT_EQ(accepted.data.wallet_address, "5Grw");
    // A code mailed to another address does not verify this one.
    VerifyECodeRequestBody other = check;
    other.email_address = "bob@example.org";
    EXPECT_FALSE(
        Call<VerifyECodeResult>(client, BuildEmailVerificationCodeRequest(urls, code, other))
            .success);

    EXPECT_TRUE(Call<RegisterEmailResult>(
                    client, BuildRegisterEmailRequest(
                                urls, RegisterEmailRequestBody{"ann@example.org", "5Grw", "G"}))
                    .success);
    const auto wallet = Call<WalletResult>(
        client, BuildAddWalletAddressRequest(urls, WalletRequestBody{"5Grw", "Vantor", "G"}));
    EXPECT_TRUE(wallet.success);
    EXPECT_EQ(wallet.data.wallet_address, "5Grw");
    EXPECT_TRUE(Call<FeedbackResponse>(
                    client, BuildAddFeedbackRequest(
                                urls, FeedbackWalletRequestBody{"5Grw", "G", 1, 2, "ok"}))
                    .success);

    // Malformed and oversized requests are refused with an error status.
    Http::HttpRequest broken = BuildAddFeedbackRequest(urls, std::nullopt);
    // The builder supplies the URL and headers, and the text is then set by hand to JSON that
    // stops where a value should follow.
    broken.body = "{\"gameplay\":";
    auto op = client.Send(broken);
    TestHttp::Drive(client, *op);
    EXPECT_EQ(op->Result(), Http::ResultKind::ProtocolError);
    EXPECT_EQ(op->ResponseCode(), 400);
    // This JSON is well formed, 102,400 characters of text plus 15 around them, so the refusal is
    // about size and not syntax.
    broken.body = R"({"feedback":")" + std::string(100 * 1024, 'x') + R"("})";
    op = client.Send(broken);
    TestHttp::Drive(client, *op);
    EXPECT_EQ(op->Result(), Http::ResultKind::ProtocolError);
    EXPECT_EQ(op->ResponseCode(), 413);

    EXPECT_EQ(backend.Stop(SIGTERM), 0);
}

TEST(BackendStandIn, StopsOnSigintAndRefusesNonLoopbackHosts) {
    Child backend({KV_BACKEND_EXE, "--port", "0"});
    ASSERT_TRUE(backend.Started());
    EXPECT_TRUE(backend.ReadLine().starts_with("[backend] listening on http://127.0.0.1:"));
    EXPECT_EQ(backend.Stop(SIGINT), 0);

    Child open({KV_BACKEND_EXE, "--host", "0.0.0.0"});
    ASSERT_TRUE(open.Started());
    EXPECT_EQ(open.Wait(), 2);
    // The whole argument must be a number; reading only the leading 80 would let this one through.
    Child badPort({KV_BACKEND_EXE, "--port", "80x"});
    ASSERT_TRUE(badPort.Started());
    EXPECT_EQ(badPort.Wait(), 2);
}

}  // namespace

#endif

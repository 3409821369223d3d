// keepvale-backend: a loopback stand-in for the platform's REST backend.
//
//   keepvale-backend [--host 127.0.0.1] [--port 8085] [--port-file FILE]
//
// Answers the six backend calls with their JSON envelopes. Verification codes are "mailed" by
// printing "[backend] verification code for <e-mail>: <code>" on stdout. Only loopback hosts
// are accepted. --port 0 binds a free port; --port-file writes the bound port (for tests).
// SIGINT and SIGTERM stop the server cleanly.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "backend_service.h"

namespace {

constexpr std::size_t kMaxRequestBytes = 64 * 1024;

struct Options {
    std::string host = "127.0.0.1";
    int port = 8085;
    std::string portFile;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "keepvale-backend: " << problem << "\n"
              << "usage: keepvale-backend [--host 127.0.0.1|localhost|::1] [--port N] "
                 "[--port-file FILE]\n";
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--host") {
            options.host = value();
        } else if (arg == "--port") {
            const std::string text = value();
            char* end = nullptr;
            const long port = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || port < 0 || port > 65535) {
                Usage("invalid port '" + text + "'");
            }
            options.port = static_cast<int>(port);
        } else if (arg == "--port-file") {
            options.portFile = value();
        } else {
            Usage("unknown option '" + arg + "'");
        }
    }
    if (options.host == "localhost") options.host = "127.0.0.1";
    if (options.host != "127.0.0.1" && options.host != "::1") {
        Usage("only loopback hosts are served (127.0.0.1, localhost, ::1)");
    }
    return options;
}

void Print(const std::string& line) {
    std::cout << line << std::endl;  // flushed: tests and players read it as it happens
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);

    // Block the stop signals in every thread; the main thread takes them with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    KeepvaleBackend::BackendService service([](const std::string& email, const std::string& code) {
        Print("[backend] verification code for " + email + ": " + code);
    });

    httplib::Server server;
    server.set_payload_max_length(kMaxRequestBytes);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    // Idle keep-alive connections hold a worker each, and stop() waits for them.
    server.set_keep_alive_timeout(1);
    auto route = [&](const char* path, auto handler) {
        server.Post(path, [handler](const httplib::Request& request, httplib::Response& response) {
            const KeepvaleBackend::Reply reply = handler(request);
            response.status = reply.status;
            response.set_content(reply.body, "application/json");
        });
    };
    route("/emails/validate-email",
          [&](const httplib::Request& r) { return service.ValidateEmail(r.body); });
    route("/auth/verification-code",
          [&](const httplib::Request& r) { return service.SendVerificationCode(r.body); });
    route("/auth/authenticate", [&](const httplib::Request& r) {
        return service.CheckVerificationCode(r.get_header_value("Authorization"), r.body);
    });
    route("/emails/register",
          [&](const httplib::Request& r) { return service.RegisterEmail(r.body); });
    route("/auth/addWalletAddress",
          [&](const httplib::Request& r) { return service.AddWalletAddress(r.body); });
    route("/feedbacks", [&](const httplib::Request& r) { return service.AddFeedback(r.body); });

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
        if (port < 0) port = 0;
    } else if (!server.bind_to_port(options.host, port)) {
        port = 0;
    }
    if (port == 0) {
        std::cerr << "keepvale-backend: cannot listen on " << options.host << ":" << options.port
                  << "\n";
        return 1;
    }
    if (!options.portFile.empty()) {
        // Written whole under a temporary name, then renamed, so a reader never sees half.
        const std::string temp = options.portFile + ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            out << port << "\n";
            if (!out.flush()) {
                std::cerr << "keepvale-backend: cannot write " << options.portFile << "\n";
                return 1;
            }
        }
        if (std::rename(temp.c_str(), options.portFile.c_str()) != 0) {
            std::cerr << "keepvale-backend: cannot write " << options.portFile << "\n";
            return 1;
        }
    }
    const std::string shown = options.host == "::1" ? "[::1]" : options.host;
    Print("[backend] listening on http://" + shown + ":" + std::to_string(port));

    std::atomic<bool> listenEnded{false};
    std::thread serving([&] {
        server.listen_after_bind();
        listenEnded = true;
        // A listen that ends by itself (socket failure) ends the process too.
        kill(getpid(), SIGTERM);
    });
    int received = 0;
    sigwait(&stopSignals, &received);
    // stop() only takes effect once listen_after_bind runs: wait until it does (or ended).
    while (!server.is_running() && !listenEnded) std::this_thread::yield();
    server.stop();
    serving.join();
    Print("[backend] stopped");
    return 0;
}

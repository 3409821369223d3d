/*
 * Runs HTTP requests through libcurl's multi interface without blocking the caller. Send()
 * prepares a transfer and returns an operation; each Poll() moves the running transfers along and
 * settles those that have ended. Transfer and operation share one Outcome, written by the core and
 * read by the operation, so a result stays readable after the transfer and even the client are
 * gone. The operation holds the core only weakly, for cancelling. A request that cannot be started
 * comes back as an operation that has already failed, not as an exception.
 */
#include "services/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

#include "engine/text/ascii.h"
#include "engine/text/unicode.h"

namespace Http {

std::string_view ResultKindName(ResultKind kind) {
    switch (kind) {
        case ResultKind::InProgress:
            return "InProgress";
        case ResultKind::Success:
            return "Success";
        case ResultKind::ConnectionError:
            return "ConnectionError";
        case ResultKind::ProtocolError:
            return "ProtocolError";
        case ResultKind::DataProcessingError:
            return "DataProcessingError";
    }
    return "Unknown";
}

namespace detail {

// What an operation reports; written by the client core, read by the operation.
struct Outcome {
    // Leaving InProgress is what marks the operation as done; the core does it once, when the
    // transfer ends or fails.
    ResultKind kind = ResultKind::InProgress;
    std::string error;
    long code = 0;
    std::string text;
    std::vector<Header> headers;
};

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// The static runs curl_global_init once per process, even with several clients, and keeps its
// result, so a failure is reported to later clients as well.
void GlobalInit() {
    static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) throw std::runtime_error("libcurl could not be initialised");
}

// In a header value "a\r\nX: 1" the line break would start a second header, and a NUL would cut
// short the C string libcurl reads. NUL is searched for separately because the C-string argument
// of find_first_of ends at it.
bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos || s.find('\0') != s.npos;
}

bool ValidHeaderName(std::string_view s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        // Compared as unsigned because char may be signed: the byte 0xC3 is then 195 and fails the
        // upper bound instead of turning negative. What passes is 0x21 to 0x7e without the colon.
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f && c != ':';
    });
}

}  // namespace

// One running transfer. Owns the easy handle and everything libcurl points into.
struct Transfer {
    std::uint64_t id = 0;  // the client's key for it; libcurl hands the Transfer back as PRIVATE
    HeaderList headerList;
    // libcurl does not copy a body given by CURLOPT_POSTFIELDS, so it has to live as long as the
    // easy handle.
    std::string upload;
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};
    std::shared_ptr<Outcome> outcome;
    std::size_t limit = 0;
    std::size_t received = 0;
    std::size_t countedReceived = 0;  // `received` as last seen by OnProgress
    bool overLimit = false;
    bool stalled = false;
    std::chrono::milliseconds stallLimit{0};
    std::chrono::steady_clock::time_point lastProgress;
    curl_off_t lastMoved = 0;
    std::string statusLine;
    std::string body;
    std::vector<Header> headers;
    // Last member: the easy handle goes first, before the buffers it points into.
    EasyHandle easy;

    // Headers and body share one limit, and a block is counted before it is stored. With a limit
    // of 100, 60 bytes pass and 40 more still do, but 41 more make 101 and are refused. The flag
    // lets Complete tell this apart from other write errors.
    bool Account(std::size_t bytes) {
        received += bytes;
        if (received > limit) {
            overLimit = true;
            return false;
        }
        return true;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto& self = *static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (!self.Account(bytes)) return 0;  // makes libcurl end with CURLE_WRITE_ERROR
        self.body.append(data, bytes);
        return bytes;
    }

    // Ends the transfer when no byte has moved for the stall limit. libcurl's own low-speed
    // limit judges an average over its last few seconds, so a stall right after the headers
    // would end seconds later than the limit says; this counts from the last byte moved.
    static int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t,
                          curl_off_t uploaded) {
        auto& self = *static_cast<Transfer*>(user);
        const auto now = std::chrono::steady_clock::now();
        const curl_off_t moved = downloaded + uploaded;
        // `received` is compared too, as it also counts header bytes, which libcurl's download
        // total need not include.
        if (moved != self.lastMoved || self.received != self.countedReceived) {
            self.lastMoved = moved;
            self.countedReceived = self.received;
            self.lastProgress = now;
            return 0;
        }
        // A limit of 0 turns the check off. With 5000 ms and the last byte at 2000, the transfer
        // ends at the first callback from 7000 on; callbacks come only while Poll() runs.
        if (self.stallLimit.count() > 0 && now - self.lastProgress >= self.stallLimit) {
            self.stalled = true;
            return 1;  // CURLE_ABORTED_BY_CALLBACK
        }
        return 0;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto& self = *static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (!self.Account(bytes)) return 0;
        const std::string_view line(data, bytes);
        if (line.starts_with("HTTP/")) {
            // A new answer begins (after a 1xx interim answer): keep only the last one.
            self.statusLine = Engine::Ascii::Trim(line);
            // `received` is not reset, so the bytes of interim answers count towards the limit as
            // well.
            self.headers.clear();
        } else if (const auto colon = line.find(':'); colon != line.npos) {
            // Split at the first colon only, so "Date: 10:20" gives the name "Date" and the value
            // "10:20". Lines without a colon, such as the blank one that ends the headers, are
            // dropped.
            self.headers.push_back(
                Header{std::string(line.substr(0, colon)),
                       std::string(Engine::Ascii::Trim(line.substr(colon + 1)))});
        }
        return bytes;
    }
};

// Keeps a transfer in the map exactly as long as its easy handle is in the multi handle. The
// client owns the core; operations have only a weak pointer, so one that is kept around does not
// keep the connections open.
class ClientCore {
public:
    explicit ClientCore(ClientOptions options) : options_(std::move(options)) {
        GlobalInit();
        multi_.reset(curl_multi_init());
        if (!multi_) throw std::runtime_error("libcurl multi handle could not be created");
    }

    ~ClientCore() {
        AssertOwnerThread();
        for (auto& [id, transfer] : transfers_) {
            curl_multi_remove_handle(multi_.get(), transfer->easy.get());
            // An operation may outlive the client; without this it would stay InProgress for good.
            Fail(*transfer->outcome, "client shut down");
        }
        transfers_.clear();  // easy handles go before the multi handle
    }

    ClientCore(const ClientCore&) = delete;
    ClientCore& operator=(const ClientCore&) = delete;

    const ClientOptions& Options() const { return options_; }
    std::size_t InFlight() const {
        AssertOwnerThread();
        return transfers_.size();
    }

    std::pair<std::uint64_t, std::shared_ptr<Outcome>> Start(const HttpRequest& request) {
        AssertOwnerThread();
        auto outcome = std::make_shared<Outcome>();
        // Used up even when the request fails to start, so an id is not given out twice and
        // cancelling a failed request finds nothing.
        const std::uint64_t id = nextId_++;
        std::string problem;
        auto transfer = Prepare(id, request, outcome, problem);
        if (!transfer) {
            Fail(*outcome, problem);
            return {id, outcome};
        }
        if (curl_multi_add_handle(multi_.get(), transfer->easy.get()) != CURLM_OK) {
            Fail(*outcome, "request could not be started");
            return {id, outcome};
        }
        // Moving the unique_ptr leaves the Transfer at its address, which libcurl already holds
        // for its callbacks.
        transfers_.emplace(id, std::move(transfer));
        return {id, outcome};
    }

    void Cancel(std::uint64_t id) {
        AssertOwnerThread();
        auto it = transfers_.find(id);
        if (it == transfers_.end()) return;
        // Before Remove, which destroys the transfer; the Outcome itself lives on in the
        // operation.
        Fail(*it->second->outcome, "request cancelled");
        Remove(it);
    }

    void Poll() {
        AssertOwnerThread();
        if (transfers_.empty()) return;
        int running = 0;
        // Does what can be done without waiting and returns; the body, header and progress
        // callbacks run inside this call, on this thread.
        curl_multi_perform(multi_.get(), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message dies with the handle's removal: copy what is needed first.
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            char* owner = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner) != CURLE_OK || !owner) continue;
            auto it = transfers_.find(reinterpret_cast<const Transfer*>(owner)->id);
            if (it == transfers_.end()) continue;
            Complete(*it->second, result);
            Remove(it);
        }
    }

private:
    // The client and its transfers belong to the thread that made the client (the main
    // thread); libcurl's handles and the transfer map have no lock. Debug builds stop at once
    // on a call from elsewhere rather than racing.
    void AssertOwnerThread() const {
        assert(std::this_thread::get_id() == owner_ &&
               "Http::HttpClient used off the thread that made it");
    }

    using TransferMap = std::map<std::uint64_t, std::unique_ptr<Transfer>>;

    static void Fail(Outcome& outcome, std::string error) {
        outcome.kind = ResultKind::ConnectionError;
        outcome.error = std::move(error);
    }

    void Remove(TransferMap::iterator it) {
        // An easy handle has to leave the multi handle before it is cleaned up, which the erase
        // below does.
        curl_multi_remove_handle(multi_.get(), it->second->easy.get());
        transfers_.erase(it);  // releases the easy handle and its header list, exactly once
    }

    // Returns null with `problem` set when the request cannot be built; what was allocated until
    // then is freed with the unfinished Transfer.
    std::unique_ptr<Transfer> Prepare(std::uint64_t id, const HttpRequest& request,
                                      const std::shared_ptr<Outcome>& outcome,
                                      std::string& problem) {
        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->outcome = outcome;
        t->limit = options_.maxResponseBytes;
        t->easy.reset(curl_easy_init());
        if (!t->easy) {
            problem = "request could not be created";
            return nullptr;
        }
        if (request.url.empty() || HasLineBreak(request.url)) {
            problem = "invalid URL";
            return nullptr;
        }
        for (const auto& header : request.headers) {
            if (!ValidHeaderName(header.name) || HasLineBreak(header.value)) {
                problem = "invalid request header '" + header.name + "'";
                return nullptr;
            }
            // "Name:" would tell libcurl to drop a header; send an empty value as "Name;".
            const std::string line =
                header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
            curl_slist* extended = curl_slist_append(t->headerList.get(), line.c_str());
            if (extended == nullptr) {
                problem = "out of memory";
                return nullptr;
            }
            // After the first header, append returns the same head pointer it was given. A plain
            // reset would then free the list that has just been extended, so ownership is released
            // first, and only once the append has succeeded.
            t->headerList.release();
            t->headerList.reset(extended);
        }
        // No "Expect: 100-continue" round trip for larger bodies.
        if (curl_slist* extended = curl_slist_append(t->headerList.get(), "Expect:")) {
            t->headerList.release();
            t->headerList.reset(extended);
        }

        CURL* e = t->easy.get();
        bool ok = true;
        // After the first refusal the remaining options are skipped, and one check at the end
        // covers them. curl_easy_setopt is variadic and converts nothing, so numbers must arrive
        // as exactly long or curl_off_t.
        auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
        };
        set(CURLOPT_PRIVATE, t.get());
        set(CURLOPT_ERRORBUFFER, t->errorBuffer.data());
        set(CURLOPT_URL, request.url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        // Without a path, libcurl keeps its own default source of certificates.
        if (!options_.caBundlePath.empty()) set(CURLOPT_CAINFO, options_.caBundlePath.c_str());
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count()));
        t->stallLimit = options_.stallTimeout;
        // The stall clock starts before the first byte, so waiting for an answer that never begins
        // counts as a stall.
        t->lastProgress = std::chrono::steady_clock::now();
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
        set(CURLOPT_XFERINFODATA, t.get());
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxResponseBytes));
        set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        set(CURLOPT_WRITEDATA, t.get());
        set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        set(CURLOPT_HEADERDATA, t.get());
        set(CURLOPT_HTTPHEADER, t->headerList.get());
        if (request.method == Method::Post) {
            // Copied because the caller's request may be gone by the next Poll(). The size is
            // passed separately, so a body with NUL bytes is sent whole. A body on any other
            // method is not sent.
            t->upload = request.body;
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->upload.size()));
            set(CURLOPT_POSTFIELDS, t->upload.data());
        } else {
            set(CURLOPT_HTTPGET, 1L);
        }
        if (!ok) {
            problem = "request options were refused";
            return nullptr;
        }
        return t;
    }

    // The order of the checks matters: libcurl reports the limit and the stall only as a write
    // error or an abort, so the transfer's own flags are read before `result`. Status code and
    // headers are handed over first, so they are there even when the body failed.
    void Complete(Transfer& t, CURLcode result) {
        Outcome& out = *t.outcome;
        long code = 0;
        curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &code);
        out.code = code;
        out.headers = std::move(t.headers);
        // libcurl itself refuses an answer whose announced length is too large; overLimit catches
        // one that announces none or grows past it with its headers.
        if (t.overLimit || result == CURLE_FILESIZE_EXCEEDED) {
            out.kind = ResultKind::ConnectionError;
            out.error =
                "answer larger than " + std::to_string(options_.maxResponseBytes) + " bytes";
            return;
        }
        if (t.stalled) {
            out.kind = ResultKind::ConnectionError;
            out.error = "no data moved for " + std::to_string(options_.stallTimeout.count()) +
                        " ms (stalled)";
            return;
        }
        if (result == CURLE_BAD_CONTENT_ENCODING) {
            out.kind = ResultKind::DataProcessingError;
            out.error = Describe(t, result);
            out.text = std::move(t.body);
            return;
        }
        // The text stays empty here, so a body cut off halfway is not mistaken for an answer.
        if (result != CURLE_OK) {
            out.kind = ResultKind::ConnectionError;
            out.error = Describe(t, result);
            return;
        }
        // Handed over for error statuses too, so a caller can read what the server said about a
        // 404.
        out.text = std::move(t.body);
        const std::string status =
            t.statusLine.empty() ? "HTTP " + std::to_string(code) : t.statusLine;
        // Only answers below 300 get as far as the UTF-8 check: a 500 with broken bytes remains a
        // ProtocolError, while a 200 with the same body becomes a DataProcessingError.
        if (code >= 400) {
            out.kind = ResultKind::ProtocolError;
            out.error = status;
        } else if (code >= 300) {
            out.kind = ResultKind::ProtocolError;
            out.error = status + " (redirects are not followed)";
        } else if (!Engine::Unicode::IsWellFormedUtf8(out.text)) {
            out.kind = ResultKind::DataProcessingError;
            out.error = "answer is not valid UTF-8 text";
        } else {
            out.kind = ResultKind::Success;
        }
    }

    // Puts libcurl's general text first and adds the details from the error buffer, if it wrote
    // some.
    static std::string Describe(const Transfer& t, CURLcode result) {
        std::string text = curl_easy_strerror(result);
        if (t.errorBuffer[0] != '\0') {
            text += ": ";
            text += t.errorBuffer.data();
        }
        return text;
    }

    ClientOptions options_;
    const std::thread::id owner_ = std::this_thread::get_id();
    MultiHandle multi_;
    // Declared after multi_ so that it is destroyed before it.
    TransferMap transfers_;
    std::uint64_t nextId_ = 1;
};

}  // namespace detail

HttpOperation::HttpOperation(std::weak_ptr<detail::ClientCore> core, std::uint64_t id,
                             std::shared_ptr<detail::Outcome> outcome)
    : core_(std::move(core)), id_(id), outcome_(std::move(outcome)) {}

// Dropping the last reference to a running operation ends its request, so the caller must keep it
// until the result is in.
HttpOperation::~HttpOperation() {
    Cancel();
}

bool HttpOperation::IsDone() const {
    return outcome_->kind != ResultKind::InProgress;
}
ResultKind HttpOperation::Result() const {
    return outcome_->kind;
}
const std::string& HttpOperation::Error() const {
    return outcome_->error;
}
long HttpOperation::ResponseCode() const {
    return outcome_->code;
}
const std::string& HttpOperation::Text() const {
    return outcome_->text;
}
const std::vector<Header>& HttpOperation::ResponseHeaders() const {
    return outcome_->headers;
}

// Gives the first match when a header is repeated; the others are found through ResponseHeaders().
// The cast to unsigned char is needed because tolower is undefined for negative values.
std::optional<std::string> HttpOperation::ResponseHeader(std::string_view name) const {
    for (const auto& header : outcome_->headers) {
        if (header.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), header.name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return header.value;
        }
    }
    return std::nullopt;
}

std::shared_ptr<HttpOperation> HttpOperation::MakeFinished(ResultKind kind, long code,
                                                           std::string text, std::string error) {
    // With no transfer behind it, such an operation could never finish.
    if (kind == ResultKind::InProgress) {
        throw std::invalid_argument("a finished operation cannot be in progress");
    }
    auto outcome = std::make_shared<detail::Outcome>();
    outcome->kind = kind;
    outcome->code = code;
    outcome->text = std::move(text);
    outcome->error = std::move(error);
    // The empty weak pointer makes Cancel() a no-op, and id 0 belongs to no transfer, as the core
    // counts from 1.
    return std::make_shared<HttpOperation>(std::weak_ptr<detail::ClientCore>(), 0,
                                           std::move(outcome));
}

void HttpOperation::Cancel() {
    if (IsDone()) return;
    // The lock fails once the client is gone, whose destructor has settled its running outcomes by
    // then.
    if (auto core = core_.lock()) core->Cancel(id_);
}

HttpClient::HttpClient(ClientOptions options)
    : core_(std::make_shared<detail::ClientCore>(std::move(options))) {}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpOperation> HttpClient::Send(const HttpRequest& request) {
    auto [id, outcome] = core_->Start(request);
    // When Start() fails, the operation returned is done at once, with the reason in Error(), so
    // callers check one place for early and late failures.
    return std::make_shared<HttpOperation>(core_, id, std::move(outcome));
}

void HttpClient::Poll() {
    core_->Poll();
}
std::size_t HttpClient::InFlight() const {
    return core_->InFlight();
}
const ClientOptions& HttpClient::Options() const {
    return core_->Options();
}

}  // namespace Http

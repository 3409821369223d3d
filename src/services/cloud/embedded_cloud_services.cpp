/*
 * Runs cloud calls as jobs on one worker thread and carries their results back through a queue
 * that Poll() drains on the main thread. Submit wraps a call's work: the job uses the store and
 * the worker's session, notes its effect in a SessionChange, and posts a completion that applies
 * the change and then calls the caller's callback. The two threads thus hold separate views of the
 * session, and the main thread's lags until the next Poll(). Calls that need the store fail until
 * an Initialize() job has created it.
 */
#include "services/cloud/embedded_cloud_services.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "services/cloud/detail/errors.h"
#include "services/cloud/detail/session_file.h"
#include "services/cloud/detail/store.h"

namespace Services::Cloud {

using Detail::SessionFile;
using Detail::SessionToken;
using Detail::Store;
using Detail::StoredSession;

namespace {

// What a call did to the session, applied to the main thread's view when it completes.
struct SessionChange {
    // Refreshed only updates a session the client already shows, and TokenDropped ends it without
    // raising an event. None is what a job leaves that fails before it touches the session.
    enum class Kind { None, SignedIn, Refreshed, SignedOut, Expired, TokenDropped };
    Kind kind = Kind::None;
    PlayerInfo player;
    std::int64_t expiresAtMs = 0;
};

void Wipe(std::string& s) {
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
}

}  // namespace

// Jobs and completions capture a raw pointer to this object. That holds because the destructor
// joins the worker before any member goes, and leftover completions are destroyed with their queue
// without being run.
struct EmbeddedCloudServices::Impl {
    explicit Impl(EmbeddedCloudOptions o) : options(std::move(o)), file(options.folder) {
        if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
        // Counted in 64 bits: the default 30 days are 2,592,000 seconds, or 2,592,000,000 ms, more
        // than a 32-bit int holds.
        limits.sessionLifetimeMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(options.sessionLifetime).count();
        limits.opsLimit = std::max<unsigned long long>(options.passwordOpsLimit,
                                                       crypto_pwhash_OPSLIMIT_INTERACTIVE);
        limits.memLimit =
            std::max<std::size_t>(options.passwordMemLimit, crypto_pwhash_MEMLIMIT_INTERACTIVE);
        limits.leaderboards = options.leaderboards;
        // Looked up before the worker exists, so SessionTokenExists() can answer before
        // Initialize() and without a race on the file.
        tokenStored = file.Exists();
        worker = std::thread([this] { WorkerLoop(); });
    }

    ~Impl() {
        {
            // Set under the lock so that the worker cannot test its wait condition just before the
            // flag changes and then sleep through the notification.
            std::lock_guard lock(jobMutex);
            stopping = true;
            jobs.clear();
        }
        jobReady.notify_all();
        if (worker.joinable()) worker.join();
    }

    std::int64_t Now() const {
        auto t = options.clock ? options.clock() : std::chrono::system_clock::now();
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    }

    // ---- worker side ----

    void WorkerLoop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(jobMutex);
                jobReady.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) return;
                // Taken out under the lock but run after it is released, so the main thread can
                // enqueue while a slow job is under way.
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }

    void Enqueue(std::function<void()> job) {
        {
            std::lock_guard lock(jobMutex);
            jobs.push_back(std::move(job));
        }
        jobReady.notify_one();
    }

    void Post(std::function<void()> completion) {
        std::lock_guard lock(completionMutex);
        completions.push_back(std::move(completion));
    }

    // Runs `work` on the worker (after the reachability and initialisation checks) and posts
    // its result and session change to the main thread.
    template <class T, class Work>
    void Submit(Completion<T> done, bool needsStore, Work work) {
        // std::function needs a copyable closure, so what `work` and `done` capture must be
        // copyable. The job runs once, which is why it may move the callback and the result
        // onwards.
        Enqueue([this, done = std::move(done), needsStore, work = std::move(work)]() mutable {
            SessionChange change;
            std::optional<Result<T>> result;
            if (!reachable.load()) {
                result = Detail::Unreachable();
            } else if (needsStore && !store) {
                result = Detail::NotInitialized(initFailure);
            } else {
                try {
                    result = work(change);
                } catch (const std::exception& e) {
                    // An exception leaving the thread function would end the program. A change
                    // noted before the throw still goes out with the failure: if AddScore throws
                    // after CurrentSession has refreshed the session, the new expiry reaches the
                    // main thread.
                    result = Detail::StorageFailure(e.what());
                }
            }
            Post([this, done = std::move(done), r = std::move(*result),
                  change = std::move(change)]() mutable {
                // Applied first, so that the callback already sees the new IsSignedIn() and
                // PlayerId(); event listeners therefore run before the callback too.
                Apply(change);
                if (done) done(std::move(r));
            });
        });
    }

    // Takes the outcome of resuming `token`: keeps or ends the worker's session.
    Result<StoredSession> AdoptResumed(Result<StoredSession> r, SessionChange& change,
                                       SessionChange::Kind onSuccess) {
        if (r) {
            session = r.Value();
            change = {onSuccess, session->player, session->expiresAtMs};
            return r;
        }
        // Only these two errors show that the token is of no more use. After another error the
        // session and the file stay, so a later call can try again.
        if (r.Error().code == ErrorCode::SessionExpired ||
            r.Error().code == ErrorCode::InvalidSessionToken) {
            session.reset();
            file.Remove();
            change.kind = r.Error().code == ErrorCode::SessionExpired
                              ? SessionChange::Kind::Expired
                              : SessionChange::Kind::TokenDropped;
        }
        return r;
    }

    // The worker's current session, checked and extended; fails when there is none.
    Result<StoredSession> CurrentSession(SessionChange& change) {
        // Uses `store` unchecked, so it is only for jobs submitted with needsStore set. A success
        // also moves the expiry on: with a 30-day lifetime, a call on day 29 keeps the session
        // until day 59.
        if (!session) return Detail::NotSignedIn();
        return AdoptResumed(store->Resume(session->token, Now()), change,
                            SessionChange::Kind::Refreshed);
    }

    // Makes a fresh session the device's one: stores its token, then revokes the old session. A
    // token that cannot be stored fails the call and leaves the old session as it was.
    Result<PlayerInfo> AdoptNew(Result<StoredSession> r, SessionChange& change) {
        if (!r) return r.Error();
        file.Write(r.Value().token);
        if (session && session->token != r.Value().token) store->Revoke(session->token);
        session = r.Value();
        change = {SessionChange::Kind::SignedIn, session->player, session->expiresAtMs};
        return session->player;
    }

    // An anonymous account has no password to sign in with again, so its token is the only key to
    // it; ClearUnlessOnlyKey spares that one.
    enum class TokenOnSignOut { Keep, Clear, ClearUnlessOnlyKey };

    // Main thread. The worker ends its session after the calls queued before; its completion
    // signs the client out again should one of those calls have signed it in meanwhile. With
    // Clear the device forgets the token even when the service cannot be reached to revoke it;
    // with ClearUnlessOnlyKey it forgets only a token the store knows to be of an account with
    // a user name.
    void SignOut(TokenOnSignOut policy) {
        // Noted before the view is reset, because the event is raised last: its listeners then
        // find the client signed out, and calls they make are queued behind the sign-out job.
        const bool wasSignedIn = signedIn;
        EndLocalSession();
        if (policy == TokenOnSignOut::Clear) tokenStored = false;
        Enqueue([this, policy] {
            bool dropped = false;
            try {
                if (policy != TokenOnSignOut::Keep) {
                    std::optional<SessionToken> token;
                    if (session)
                        token = session->token;
                    else
                        token = file.Read();
                    // The store can be asked only when it exists and is reachable. Otherwise Clear
                    // still removes the file but revokes nothing, while ClearUnlessOnlyKey keeps
                    // the token, not knowing whose it is.
                    const bool judged = reachable.load() && store;
                    const bool clear =
                        policy == TokenOnSignOut::Clear ||
                        (judged && token && store->HasUsername(*token));
                    if (clear) {
                        if (judged && token) store->Revoke(*token);
                        file.Remove();
                        dropped = true;
                    }
                    if (token) sodium_memzero(token->data(), token->size());
                }
            } catch (const std::exception&) {
                // Nobody waits for a sign-out; a token left behind is refused or resumed later.
            }
            session.reset();
            Post([this, dropped] {
                // Suppose a sign-in was still queued when a signed-out client called SignOut():
                // wasSignedIn was false and no event went out. The sign-in's completion then
                // raises SignedIn, and this Apply undoes it and raises SignedOut. That completion
                // had also set tokenStored, hence the reset that follows.
                Apply(SessionChange{SessionChange::Kind::SignedOut, {}, 0});
                if (dropped) tokenStored = false;
            });
        });
        if (wasSignedIn) Raise(AuthEvent::SignedOut);
    }

    // ---- main-thread side ----

    void Apply(const SessionChange& c) {
        using K = SessionChange::Kind;
        switch (c.kind) {
            case K::None:
                break;
            case K::SignedIn:
                signedIn = true;
                player = c.player;
                expiresAtMs = c.expiresAtMs;
                tokenStored = true;
                Raise(AuthEvent::SignedIn);
                break;
            case K::Refreshed:
                // When GetScores() is followed at once by SignOut(), the refresh completes with
                // signedIn already false and must not bring the session back.
                if (signedIn && player.playerId == c.player.playerId) {
                    player = c.player;
                    expiresAtMs = c.expiresAtMs;
                }
                break;
            case K::SignedOut:
                if (signedIn) {
                    EndLocalSession();
                    Raise(AuthEvent::SignedOut);
                }
                break;
            // A token left from an earlier run counts too: signedIn is false then but tokenStored
            // is true, so its expiry still raises the event. Clearing both flags silences a second
            // report.
            case K::Expired:
                // Once per expiry: Poll() may have found this session over already.
                if (signedIn || tokenStored) {
                    EndLocalSession();
                    tokenStored = false;
                    Raise(AuthEvent::Expired);
                }
                break;
            case K::TokenDropped:
                EndLocalSession();
                tokenStored = false;
                break;
        }
    }

    void EndLocalSession() {
        signedIn = false;
        player = {};
        expiresAtMs = 0;
    }

    // Works on a copy of the list, so a listener may subscribe or unsubscribe while it runs. One
    // added meanwhile waits for the next event; one removed meanwhile is still held by the copy,
    // but `active` stops it from being called.
    void Raise(AuthEvent event) {
        std::vector<std::shared_ptr<Listener>> snapshot;
        for (const auto& l : listeners) {
            if (l->event == event) snapshot.push_back(l);
        }
        for (const auto& l : snapshot) {
            if (l->active) l->fn();
        }
    }

    struct Listener {
        SubscriptionId id;
        AuthEvent event;
        std::function<void()> fn;
        bool active = true;
    };

    EmbeddedCloudOptions options;
    SessionFile file;
    Detail::StoreLimits limits;
    std::atomic<bool> reachable{true};

    // Worker thread only.
    std::unique_ptr<Store> store;
    std::optional<StoredSession> session;
    std::string initFailure;  // why the last initialisation failed; empty once one succeeded

    // Main thread only: the client's view of its session.
    ServicesState state = ServicesState::Uninitialized;
    bool signedIn = false;
    PlayerInfo player;
    std::int64_t expiresAtMs = 0;
    bool tokenStored = false;
    std::vector<std::shared_ptr<Listener>> listeners;
    SubscriptionId nextId = 1;

    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;

    std::mutex completionMutex;
    std::deque<std::function<void()>> completions;

    std::thread worker;  // last: starts after every member above exists
};

EmbeddedCloudServices::EmbeddedCloudServices(EmbeddedCloudOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

EmbeddedCloudServices::~EmbeddedCloudServices() = default;

void EmbeddedCloudServices::SetReachable(bool reachable) {
    impl_->reachable.store(reachable);
}
bool EmbeddedCloudServices::Reachable() const {
    return impl_->reachable.load();
}

std::size_t EmbeddedCloudServices::Poll() {
    Impl& d = *impl_;
    // The expiry moment itself counts as over: with expiresAtMs at 5000, the session lives at 4999
    // and ends at 5000. The worker's check below has the same bound.
    if (d.signedIn && d.Now() >= d.expiresAtMs) {
        // The session ran out while the game was idle: tell the listeners now, and let the
        // worker drop its expired session and the stored token.
        d.EndLocalSession();
        d.tokenStored = false;
        d.Enqueue([&d] {
            // Judged anew on the worker's own session, since a call queued earlier may have
            // extended or replaced it; then the session and its token stay.
            if (d.session && d.session->expiresAtMs <= d.Now()) {
                d.session.reset();
                try {
                    d.file.Remove();
                } catch (const std::exception&) {
                    // Left for the next sign-in, which refuses the expired token.
                }
            }
        });
        d.Raise(AuthEvent::Expired);
    }
    std::size_t pending;
    {
        std::lock_guard lock(d.completionMutex);
        // The count is fixed up front: completions posted while the loop runs wait for the next
        // Poll(), which bounds the work of one call.
        pending = d.completions.size();
    }
    std::size_t ran = 0;
    for (; ran < pending; ++ran) {
        std::function<void()> next;
        {
            std::lock_guard lock(d.completionMutex);
            // With three pending, if the first calls Poll() itself, that inner call runs the other
            // two; this loop then finds the queue empty and returns 1.
            if (d.completions.empty()) break;  // a completion polled the rest itself
            next = std::move(d.completions.front());
            d.completions.pop_front();
        }
        next();  // an exception leaves the later completions queued for the next Poll
    }
    return ran;
}

ServicesState EmbeddedCloudServices::State() const {
    return impl_->state;
}

void EmbeddedCloudServices::Initialize(Completion<Done> done) {
    Impl& d = *impl_;
    if (d.state == ServicesState::Uninitialized) d.state = ServicesState::Initializing;
    // needsStore is false because this job is the one that makes the store. The wrapper changes
    // `state` on the main thread, before the caller's callback runs.
    d.Submit<Done>(
        [&d, done = std::move(done)](Result<Done> r) {
            // A failed call leaves services that were already up as they are.
            if (r) {
                d.state = ServicesState::Initialized;
            } else if (d.state != ServicesState::Initialized) {
                d.state = ServicesState::Uninitialized;
            }
            if (done) done(std::move(r));
        },
        false,
        [&d](SessionChange&) -> Result<Done> {
            if (!d.store) {
                // Caught here rather than in Submit to give the error its own code and to keep the
                // reason for later calls, which pass it to NotInitialized. `store` stays empty, so
                // another Initialize() tries again.
                try {
                    d.store = std::make_unique<Store>(d.options.folder, d.limits);
                } catch (const std::exception& e) {
                    d.initFailure = e.what();
                    return Detail::RequestError(
                        ErrorCode::InitializationFailed,
                        std::string("Cloud services failed to initialize: ") + e.what());
                }
            }
            d.initFailure.clear();
            return Done{};
        });
}

// Tries the live session, then the stored token, and makes a new account only when there is
// neither. An expired or unknown token fails this call instead of falling through to a new
// account; as AdoptResumed removes it, the next call can create one.
void EmbeddedCloudServices::SignInAnonymously(Completion<PlayerInfo> done) {
    Impl& d = *impl_;
    d.Submit<PlayerInfo>(std::move(done), true, [&d](SessionChange& change) -> Result<PlayerInfo> {
        using K = SessionChange::Kind;
        if (d.session) {
            auto r =
                d.AdoptResumed(d.store->Resume(d.session->token, d.Now()), change, K::SignedIn);
            if (!r) return r.Error();
            return r.Value().player;
        }
        if (auto token = d.file.Read()) {
            auto r = d.AdoptResumed(d.store->Resume(*token, d.Now()), change, K::SignedIn);
            sodium_memzero(token->data(), token->size());
            if (!r) return r.Error();
            return r.Value().player;
        }
        return d.AdoptNew(d.store->CreateAnonymous(d.Now()), change);
    });
}

void EmbeddedCloudServices::SignInWithUsernamePassword(std::string username, std::string password,
                                                       Completion<PlayerInfo> done) {
    Impl& d = *impl_;
    d.Submit<PlayerInfo>(std::move(done), true,
                         [&d, username = std::move(username), password = std::move(password)](
                             SessionChange& change) mutable -> Result<PlayerInfo> {
                             auto r = d.store->SignIn(username, password, d.Now());
                             // Done right after the password's last use, as the closure lives on
                             // until the job is destroyed; the lambda is mutable so that it can
                             // clear its own capture.
                             Wipe(password);
                             return d.AdoptNew(std::move(r), change);
                         });
}

void EmbeddedCloudServices::SignUpWithUsernamePassword(std::string username, std::string password,
                                                       Completion<PlayerInfo> done) {
    Impl& d = *impl_;
    d.Submit<PlayerInfo>(std::move(done), true,
                         [&d, username = std::move(username), password = std::move(password)](
                             SessionChange& change) mutable -> Result<PlayerInfo> {
                             auto r = d.store->SignUp(username, password, d.Now());
                             Wipe(password);
                             return d.AdoptNew(std::move(r), change);
                         });
}

void EmbeddedCloudServices::SignOut(bool clearCredentials) {
    impl_->SignOut(clearCredentials ? Impl::TokenOnSignOut::Clear : Impl::TokenOnSignOut::Keep);
}

void EmbeddedCloudServices::SignOutSparingOnlyKey() {
    impl_->SignOut(Impl::TokenOnSignOut::ClearUnlessOnlyKey);
}

// Answers from the main thread's view: a sign-in the worker has finished shows only after Poll()
// has run its completion.
bool EmbeddedCloudServices::IsSignedIn() const {
    return impl_->signedIn;
}
bool EmbeddedCloudServices::SessionTokenExists() const {
    return impl_->tokenStored;
}
std::string EmbeddedCloudServices::PlayerId() const {
    return impl_->player.playerId;
}
std::string EmbeddedCloudServices::PlayerName() const {
    return impl_->player.playerName;
}

void EmbeddedCloudServices::UpdatePlayerName(std::string name, Completion<std::string> done) {
    Impl& d = *impl_;
    d.Submit<std::string>(
        std::move(done), true,
        [&d, name = std::move(name)](SessionChange& change) -> Result<std::string> {
            auto s = d.CurrentSession(change);
            if (!s) return s.Error();
            auto r = d.store->UpdatePlayerName(s.Value().player.playerId, name);
            if (r) {
                d.session->player.playerName = r.Value();
                // `change` took its copy of the player before the renaming; without this line
                // Apply would put the old name back.
                change.player.playerName = r.Value();
            }
            return r;
        });
}

SubscriptionId EmbeddedCloudServices::Subscribe(AuthEvent event, std::function<void()> listener) {
    auto l = std::make_shared<Impl::Listener>();
    l->id = impl_->nextId++;
    l->event = event;
    l->fn = std::move(listener);
    impl_->listeners.push_back(l);
    return l->id;
}

void EmbeddedCloudServices::Unsubscribe(SubscriptionId id) {
    auto& ls = impl_->listeners;
    for (auto& l : ls) {
        // Erasing alone would not stop a Raise already under way, whose snapshot still holds the
        // listener.
        if (l->id == id) l->active = false;
    }
    std::erase_if(ls, [id](const auto& l) { return l->id == id; });
}

void EmbeddedCloudServices::AddPlayerScore(std::string leaderboardId, double score,
                                           ScoreMetadata metadata,
                                           Completion<LeaderboardEntry> done) {
    Impl& d = *impl_;
    d.Submit<LeaderboardEntry>(
        std::move(done), true,
        [&d, leaderboardId = std::move(leaderboardId), score,
         metadata = std::move(metadata)](SessionChange& change) -> Result<LeaderboardEntry> {
            // Supplies the account for the score and, as a side effect, extends the session
            // whether or not AddScore then accepts it.
            auto s = d.CurrentSession(change);
            if (!s) return s.Error();
            return d.store->AddScore(s.Value().player.playerId, leaderboardId, score, metadata,
                                     d.Now());
        });
}

void EmbeddedCloudServices::GetScores(std::string leaderboardId, GetScoresOptions options,
                                      Completion<ScoresPage> done) {
    Impl& d = *impl_;
    d.Submit<ScoresPage>(std::move(done), true,
                         [&d, leaderboardId = std::move(leaderboardId),
                          options](SessionChange& change) -> Result<ScoresPage> {
                             auto s = d.CurrentSession(change);
                             if (!s) return s.Error();
                             return d.store->GetScores(leaderboardId, options);
                         });
}

}  // namespace Services::Cloud

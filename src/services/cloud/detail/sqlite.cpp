/*
 * Wraps the SQLite C API so that handles free themselves and failed calls become SqliteError
 * exceptions. A Connection prepares Statements; values are bound to them, Step() or Run() drives
 * them, and the column readers copy results out of the current row. A Transaction brackets several
 * statements on one Connection and must not outlive it, as it keeps a reference.
 */
#include "services/cloud/detail/sqlite.h"

namespace Services::Cloud::Detail {

// The length is passed explicitly, so `sql` need not end in a null character.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    stmt_.reset(raw);
    Check(rc, "prepare");
}

// The message is the connection's most recent error, so this must run straight after the call that
// returned `rc`.
void Statement::Check(int rc, const char* what) const {
    if (rc != SQLITE_OK) {
        throw SqliteError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_), rc);
    }
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may die before Step().
    // Parameter indexes start at 1, column indexes at 0.
    Check(sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT),
          "bind");
    return *this;
}
Statement& Statement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_.get(), index, value), "bind");
    return *this;
}
Statement& Statement::Bind(int index, double value) {
    Check(sqlite3_bind_double(stmt_.get(), index, value), "bind");
    return *this;
}
Statement& Statement::BindBlob(int index, const void* data, std::size_t size) {
    Check(sqlite3_bind_blob(stmt_.get(), index, data, static_cast<int>(size), SQLITE_TRANSIENT),
          "bind");
    return *this;
}
Statement& Statement::BindNull(int index) {
    Check(sqlite3_bind_null(stmt_.get(), index), "bind");
    return *this;
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqliteError(std::string("sqlite step: ") + sqlite3_errmsg(db_), rc);
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() {
    sqlite3_reset(stmt_.get());
    // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not bound
    // again then reads as NULL.
    sqlite3_clear_bindings(stmt_.get());
}

std::string Statement::Text(int column) const {
    // The text is fetched before its size, because fetching may convert the value and change its
    // byte count. NULL comes back as an empty string; IsNull() tells the two apart.
    auto p = sqlite3_column_text(stmt_.get(), column);
    int n = sqlite3_column_bytes(stmt_.get(), column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string();
}
std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_.get(), column);
}
double Statement::Real(int column) const {
    return sqlite3_column_double(stmt_.get(), column);
}
bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL;
}

Connection::Connection(const std::string& path) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Ownership is taken before the check, since a failed open can still hand back a handle that
    // must be closed.
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : "out of memory";
        throw SqliteError("sqlite open: " + msg, rc);
    }
    // Without extended codes a duplicate user name would arrive as plain SQLITE_CONSTRAINT, and
    // Store::SignUp could not recognise it.
    sqlite3_extended_result_codes(raw, 1);
    // Waits up to 5 seconds for another connection's lock before giving up with SQLITE_BUSY.
    sqlite3_busy_timeout(raw, 5000);
}

void Connection::Exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // Copied first, because `err` is SQLite's memory and is freed on the next line.
        std::string msg = err ? err : sqlite3_errmsg(db_.get());
        sqlite3_free(err);
        throw SqliteError("sqlite exec: " + msg, rc);
    }
}

Transaction::Transaction(Connection& db) : db_(db) {
    // IMMEDIATE takes the write lock at the start, so what a transaction reads cannot be changed
    // by another writer before it writes.
    db_.Exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        // A destructor that lets an exception out ends the program, so the rollback's failure
        // stays here.
        try {
            db_.Exec("ROLLBACK");
        } catch (const SqliteError&) {
            // The transaction may already have been rolled back by SQLite itself.
        }
    }
}

void Transaction::Commit() {
    db_.Exec("COMMIT");
    // Cleared only once COMMIT has succeeded; if it throws, the destructor still rolls back.
    open_ = false;
}

}  // namespace Services::Cloud::Detail

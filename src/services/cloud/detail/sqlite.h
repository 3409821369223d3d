// Thin RAII owners for an SQLite connection and its prepared statements (internal to the
// cloud store). Failures throw SqliteError; statements bind values, never splice text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Services::Cloud::Detail {

class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }  // null is a no-op
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }  // null is a no-op
};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);

    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, double value);
    Statement& BindBlob(int index, const void* data, std::size_t size);
    Statement& BindNull(int index);

    // True while a row is available; false once the statement is done.
    [[nodiscard]] bool Step();
    // Runs to completion, expecting no rows.
    void Run();
    void Reset();

    std::string Text(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    bool IsNull(int column) const;

private:
    void Check(int rc, const char* what) const;
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> stmt_;
};

class Connection {
public:
    // Opens (creating when missing) the database file, with extended error codes.
    explicit Connection(const std::string& path);

    Statement Prepare(std::string_view sql) { return Statement(db_.get(), sql); }
    // For fixed statements without parameters (schema, pragmas, transactions).
    void Exec(const char* sql);
    std::int64_t Changes() const { return sqlite3_changes64(db_.get()); }

private:
    std::unique_ptr<sqlite3, ConnectionCloser> db_;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left without Commit().
class Transaction {
public:
    explicit Transaction(Connection& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Connection& db_;
    bool open_ = true;
};

}  // namespace Services::Cloud::Detail

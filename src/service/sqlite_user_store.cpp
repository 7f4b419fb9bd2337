/*
 * Keeps users in one SQLite table and picks the store that a database string asks for. Opening
 * creates the folder and table if needed and prepares four statements, which are then reused for
 * the life of the store. Each query or update takes the mutex, binds its values, steps once and
 * turns the SQLite result into a StoreResult, and a guard object resets the statement before the
 * lock is released.
 */
#include "service/user_store.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>

namespace service {

namespace {

/// One connection shared under a lock: a statement takes microseconds, next to the
/// tens of milliseconds a password hash takes, so one connection keeps up.
class SqliteUserStore : public UserStore {
  public:
    // Also runs for a store whose open() failed halfway. Finalizing a null statement does nothing,
    // and the statements go before the connection they belong to.
    ~SqliteUserStore() override {
        for (sqlite3_stmt* s : {insert_, hash_, data_, set_})
            sqlite3_finalize(s);
        sqlite3_close_v2(db_);
    }

    bool open(const std::string& file, std::string& error) {
        file_ = file;
        std::error_code ec;
        // A failure to create the folder is not reported here; the open below then fails and gives
        // the message. A bare file name has no parent, so nothing is created.
        if (auto dir = std::filesystem::path(file).parent_path(); !dir.empty())
            std::filesystem::create_directories(dir, ec);
        if (sqlite3_open_v2(file.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
            return fail(error, "cannot open");
        // When another connection holds the database lock, SQLite keeps retrying for up to 5000 ms
        // before a statement fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        char* msg = nullptr;
        const char* schema = "PRAGMA journal_mode=WAL;"
                             "CREATE TABLE IF NOT EXISTS users ("
                             " name TEXT PRIMARY KEY NOT NULL,"
                             " hash TEXT NOT NULL,"
                             " data TEXT NOT NULL,"
                             " created INTEGER NOT NULL DEFAULT (strftime('%s','now')));";
        if (sqlite3_exec(db_, schema, nullptr, nullptr, &msg) != SQLITE_OK) {
            error = file + ": " + (msg ? msg : "schema failed");
            sqlite3_free(msg);
            return false;
        }
        // The chain stops at the first statement that fails to prepare, so `error` describes that
        // one and the later pointers stay null.
        return prepare(insert_,
                       "INSERT INTO users(name, hash, data) VALUES(?1, ?2, ?3) ON CONFLICT(name) "
                       "DO NOTHING",
                       error) &&
               prepare(hash_, "SELECT hash FROM users WHERE name = ?1", error) &&
               prepare(data_, "SELECT data FROM users WHERE name = ?1", error) &&
               prepare(set_, "UPDATE users SET data = ?2 WHERE name = ?1", error);
    }

    // One INSERT both tests and claims the name, so two requests for it cannot both win. With ON
    // CONFLICT DO NOTHING a taken name still ends in SQLITE_DONE, but with 0 changed rows instead
    // of 1.
    StoreResult create(const std::string& name, const std::string& hash,
                       const std::string& data) override {
        std::lock_guard lock(m_);
        Reset r{insert_};
        bind(insert_, 1, name), bind(insert_, 2, hash), bind(insert_, 3, data);
        if (sqlite3_step(insert_) != SQLITE_DONE) return StoreResult::Failed;
        return sqlite3_changes(db_) == 1 ? StoreResult::Ok : StoreResult::Taken;
    }
    std::optional<std::string> password_hash(const std::string& name,
                                             StoreResult& result) override {
        return select(hash_, name, result);
    }
    std::optional<std::string> data(const std::string& name, StoreResult& result) override {
        return select(data_, name, result);
    }
    StoreResult set_data(const std::string& name, const std::string& data) override {
        std::lock_guard lock(m_);
        Reset r{set_};
        bind(set_, 1, name), bind(set_, 2, data);
        if (sqlite3_step(set_) != SQLITE_DONE) return StoreResult::Failed;
        // SQLite counts the rows matched by the WHERE, so writing the same data again still gives
        // 1 and Ok; 0 means there is no such user. The count belongs to the connection and must be
        // read under the lock.
        return sqlite3_changes(db_) == 1 ? StoreResult::Ok : StoreResult::NotFound;
    }
    std::string describe() const override { return "SQLite " + file_; }

  private:
    // Declare it after the lock guard: destructors run in reverse, so the statement is reset and
    // its bindings cleared before another thread can use it.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    };
    static void bind(sqlite3_stmt* s, int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so `v` need not outlive the call.
        // Parameter numbers start at 1.
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    bool prepare(sqlite3_stmt*& s, const char* sql, std::string& error) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            return fail(error, "prepare failed");
        return true;
    }
    // Returns false in every case, so callers can set the error and leave in one statement. `db_`
    // is null if SQLite could not even allocate the connection.
    bool fail(std::string& error, const char* what) {
        error =
            file_ + ": " + what + (db_ ? std::string(": ") + sqlite3_errmsg(db_) : std::string());
        return false;
    }
    std::optional<std::string> select(sqlite3_stmt* s, const std::string& name,
                                      StoreResult& result) {
        std::lock_guard lock(m_);
        Reset r{s};
        bind(s, 1, name);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            result = StoreResult::Ok;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            // The column text is valid only until the statement is reset, so it is copied here,
            // before `r` is destroyed. An empty stored value comes back as an empty string with
            // Ok, not as nullopt.
            return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        }
        result = rc == SQLITE_DONE ? StoreResult::NotFound : StoreResult::Failed;
        return std::nullopt;
    }

    std::mutex m_;
    std::string file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr, *hash_ = nullptr, *data_ = nullptr, *set_ = nullptr;
};

} // namespace

std::unique_ptr<UserStore> open_sqlite_store(const std::string& file, std::string& error) {
    auto s = std::make_unique<SqliteUserStore>();
    if (!s->open(file, error)) return nullptr;
    return s;
}

std::unique_ptr<UserStore> open_user_store(const std::string& where, int connections,
                                           std::string& error) {
    // URLs are tested first and passed on whole, since the scheme is part of them. The short forms
    // lose their prefix: "postgres:dbname=x" becomes "dbname=x".
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return open_postgres_store(where, connections, error);
    if (where.rfind("postgres:", 0) == 0)
        return open_postgres_store(where.substr(9), connections, error);
    if (where.rfind("postgresql:", 0) == 0)
        return open_postgres_store(where.substr(11), connections, error);
    std::string file = where.rfind("sqlite:", 0) == 0 ? where.substr(7) : where;
    // SQLite would take an empty name as a request for a temporary database that vanishes on
    // close, so "sqlite:" with nothing after it is refused.
    if (file.empty()) {
        error = "no database file given";
        return nullptr;
    }
    return open_sqlite_store(file, error);
}

} // namespace service

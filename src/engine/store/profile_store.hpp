#pragma once
// The persistent profile store: integers under string keys in one SQLite file.
// Every write is its own committed transaction in a write-ahead log, so a value is
// safe against a killed process as soon as set() returns. A file that is not a
// store is reported (error()) and left exactly as it was.

#include "engine/core/engine.hpp"

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zk {

/// Where the store lives: `override_path` (ZOLVEK_PROFILE) when set, else
/// $XDG_DATA_HOME/zolvek/profile.sqlite (absolute XDG_DATA_HOME only), else
/// $HOME/.local/share/zolvek/profile.sqlite. Empty when none of them is usable.
std::filesystem::path profile_path_from(const char* override_path, const char* xdg_data_home, const char* home);
/// profile_path_from() with the process environment.
std::filesystem::path default_profile_path();

class ProfileStore {
public:
    /// Opens (creating the file and its folder when missing) the store at `file`.
    /// On failure the store stays closed: reads give 0, writes fail, error() says why.
    explicit ProfileStore(std::filesystem::path file);
    ~ProfileStore();
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    bool is_open() const { return db_ != nullptr; }
    const std::filesystem::path& file() const { return file_; }
    /// The last failure (opening or an operation), naming the file; empty when none.
    const std::string& error() const { return error_; }

    /// The value under `key`; 0 when absent (or when the store is closed).
    int get(std::string_view key);
    bool has(std::string_view key);
    /// Writes and commits; false (error() set and logged) when the write failed.
    bool set(std::string_view key, int value);
    /// Every key with its value, in key order (empty when the store is closed).
    std::vector<std::pair<std::string, int>> all();
    /// Deletes one key; deleting an absent key succeeds.
    bool remove(std::string_view key);
    /// Deletes every key.
    bool clear();
    /// Writes several keys, in the order given, as one committed transaction: after a
    /// killed process either all of them are there or none. False (nothing written,
    /// error() set) when any write fails.
    bool set_all(std::initializer_list<std::pair<std::string_view, int>> values);

    /// With ZOLVEK_STORE_TRACE=1 in the environment when the store opens, every commit
    /// is reported on standard error once it is durable ("store: set Money=10 Score=3",
    /// "store: remove shengli", "store: clear"), so a crash trial knows what the game
    /// had been told was saved.
    bool tracing() const { return trace_; }

private:
    bool open();
    bool fail(const std::string& what, const std::string& reason = {});
    bool fail_sqlite(const std::string& what);
    bool run(sqlite3_stmt* stmt, const std::string_view* key_or_null, const int* value, const char* what);
    bool exec(const char* sql, const char* what);
    void trace(const std::string& line) const;
    std::string sqlite_reason() const;

    std::filesystem::path file_;
    std::string error_;
    std::set<std::string> logged_; // failure reasons already logged
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    bool trace_ = false;
};

/// The engine's store, opened at default_profile_path() on first use.
class StoreSubsystem : public Subsystem {
public:
    explicit StoreSubsystem(Engine&) {}
    ProfileStore& store();
    /// Closes the current store and opens `file` instead (tests, tools).
    ProfileStore& open(std::filesystem::path file);

private:
    std::unique_ptr<ProfileStore> store_;
};

/// The running engine's profile store.
ProfileStore& profile_store();

} // namespace zk

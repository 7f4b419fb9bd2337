#include "engine/store/profile_store.hpp"

#include "engine/core/log.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace zk {

namespace {

/// Marks a database as ours ("ZKPF"), so a foreign SQLite file is never taken for a store.
constexpr int kApplicationId = 0x5A4B5046;

// getenv returns null for an unset variable, hence the pointer test.
bool is_absolute_path(const char* p) { return p && p[0] == '/'; }

const std::string kNotOpen = "the store is not open";

/// A statement prepared for the duration of one call.
struct Statement {
    sqlite3_stmt* s = nullptr;
    // Finalizing a null statement does nothing, so this also holds when the prepare failed.
    ~Statement() { sqlite3_finalize(s); }
};

} // namespace

std::filesystem::path profile_path_from(const char* override_path, const char* xdg_data_home, const char* home) {
    // An empty variable counts as unset. The override is taken as it stands, relative or not, and
    // an empty result makes open fail with a message about the location.
    if (override_path && *override_path) return override_path;
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (is_absolute_path(xdg_data_home)) return std::filesystem::path(xdg_data_home) / "zolvek" / "profile.sqlite";
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "zolvek" / "profile.sqlite";
    return {};
}

std::filesystem::path default_profile_path() {
    return profile_path_from(std::getenv("ZOLVEK_PROFILE"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

ProfileStore::ProfileStore(std::filesystem::path file) : file_(std::move(file)) {
    const char* t = std::getenv("ZOLVEK_STORE_TRACE");
    trace_ = t && std::string_view(t) == "1";
    if (!open()) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

ProfileStore::~ProfileStore() {
    for (sqlite3_stmt* s : {get_, set_, remove_, clear_}) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

bool ProfileStore::fail(const std::string& what, const std::string& reason) {
    std::string message = "profile store " + file_.string() + ": " + what;
    if (!reason.empty()) message += " (" + reason + ")";
    // A full disk or a read-only file fails every write the same way: the log says so
    // once for each reason, not once for each key.
    // A store that could not open was reported then; its failing calls are not news.
    const bool news = reason == kNotOpen ? logged_.empty()
                                         : logged_.insert(reason.empty() ? message : reason).second;
    if (news) log_error(message);
    error_ = std::move(message);
    return false;
}

std::string ProfileStore::sqlite_reason() const {
    if (!db_) return "no database";
    // SQLite reports a full disk while opening as a plain I/O error; the system's own
    // error says what it was.
    const int err = sqlite3_system_errno(db_);
    if (err == ENOSPC || err == EDQUOT)
        return std::string("the disk is full: ") + sqlite3_errmsg(db_);
    if (err == EROFS) return std::string("the file system is read-only: ") + sqlite3_errmsg(db_);
    return sqlite3_errmsg(db_);
}

bool ProfileStore::fail_sqlite(const std::string& what) {
    return fail(what, sqlite_reason());
}

bool ProfileStore::open() {
    namespace fs = std::filesystem;
    if (file_.empty()) return fail("no location: set ZOLVEK_PROFILE, XDG_DATA_HOME or HOME");
    const fs::path dir = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        return fail("the folder " + dir.string() + " is a file, not a folder");
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) return fail("cannot create the folder " + dir.string() + ": " + ec.message());
    }
    if (fs::exists(file_, ec) && !fs::is_regular_file(file_, ec)) return fail("is not a regular file");
    // The write-ahead log and its index live beside the file, so the folder must be writable
    // even to read a store; saying so beats SQLite's "unable to open database file".
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return fail("the folder " + dir.string() + " is not writable (the store keeps its log files there)");

    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail_sqlite("cannot open the file");
    if (sqlite3_db_readonly(db_, "main") == 1) return fail("the file is read-only");
    sqlite3_busy_timeout(db_, 2000);

    // Look before writing anything: these reads fail on a file that is not a database and
    // leave it untouched. Only SQLite's own verdict makes a file "not a store" or
    // "damaged"; a full disk or a locked file is reported as what it is.
    const auto not_a_store = [this] {
        const int code = sqlite3_errcode(db_) & 0xFF;
        if (code == SQLITE_NOTADB)
            return fail(std::string("is not a profile store (") + sqlite3_errmsg(db_) +
                        "); it was left as it is");
        if (code == SQLITE_CORRUPT)
            return fail(std::string("is damaged (") + sqlite3_errmsg(db_) +
                        "); it was left as it is");
        return fail("cannot read the file", sqlite_reason());
    };
    int app_id = 0;
    std::vector<std::string> tables;
    {
        Statement st;
        if (sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &st.s, nullptr) != SQLITE_OK ||
            sqlite3_step(st.s) != SQLITE_ROW)
            return not_a_store();
        app_id = sqlite3_column_int(st.s, 0);
    }
    {
        Statement st;
        if (sqlite3_prepare_v2(db_, "SELECT name, type FROM sqlite_schema", -1, &st.s, nullptr) !=
            SQLITE_OK)
            return not_a_store();
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
        if (rc != SQLITE_DONE) return not_a_store();
    }
    {
        // Before anything is written, even to a file that looks empty: a damaged page can
        // sit anywhere, and SQLite's integrity check reads every one (a profile is small).
        Statement check;
        if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &check.s, nullptr) !=
            SQLITE_OK)
            return not_a_store();
        const int rc = sqlite3_step(check.s);
        if (rc != SQLITE_ROW) return not_a_store();
        std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.s, 0));
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        if (verdict != "ok")
            return fail("is damaged (SQLite's integrity check: " + verdict +
                        "); it was left as it is");
    }
    const bool fresh = app_id == 0 && tables.empty(); // no schema at all: a new file
    if (!fresh) {
        if (app_id != kApplicationId)
            return fail("is an SQLite database of another program, not a profile store; it was left as it is");
        std::vector<std::string> columns;
        Statement st;
        if (sqlite3_prepare_v2(db_, "PRAGMA table_info(profile)", -1, &st.s, nullptr) != SQLITE_OK)
            return fail_sqlite("cannot read the store's table");
        while (sqlite3_step(st.s) == SQLITE_ROW)
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1)));
        if (columns != std::vector<std::string>{"key", "value"})
            return fail("has no table 'profile' (key, value); it was left as it is");
    }

    // WAL with synchronous=NORMAL: a commit is written to the log before the call returns
    // (safe against a killed process); only a power loss can take the last commits.
    {
        Statement st;
        if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &st.s, nullptr) != SQLITE_OK ||
            sqlite3_step(st.s) != SQLITE_ROW)
            return fail_sqlite("cannot switch to a write-ahead log");
        const std::string mode = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
        if (mode != "wal") return fail("cannot switch to a write-ahead log (journal mode stays '" + mode + "')");
    }
    if (sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail_sqlite("cannot set the synchronous mode");
    if (fresh) {
        const std::string create = "BEGIN IMMEDIATE;"
                                   "CREATE TABLE IF NOT EXISTS profile"
                                   " (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
                                   "PRAGMA application_id = " + std::to_string(kApplicationId) + ";"
                                   "COMMIT;";
        if (sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail_sqlite("cannot create the store's table");
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }

    const auto prepare = [this](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    if (!prepare("SELECT value FROM profile WHERE key = ?1", &get_) ||
        !prepare("INSERT INTO profile (key, value) VALUES (?1, ?2) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                 &set_) ||
        !prepare("DELETE FROM profile WHERE key = ?1", &remove_) || !prepare("DELETE FROM profile", &clear_))
        return fail_sqlite("cannot prepare the store's statements");
    return true;
}

bool ProfileStore::run(sqlite3_stmt* stmt, const std::string_view* key_or_null, const int* value, const char* what) {
    const bool keyed = key_or_null != nullptr;
    const std::string_view key = keyed ? *key_or_null : std::string_view();
    const auto action = [&] {
        return std::string("cannot ") + what + (keyed ? " '" + std::string(key) + "'" : "");
    };
    if (!db_) return fail(action(), kNotOpen);
    if (keyed)
        sqlite3_bind_text(stmt, 1, key.data() ? key.data() : "", static_cast<int>(key.size()),
                          SQLITE_STATIC);
    if (value) sqlite3_bind_int(stmt, 2, *value);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    if (!ok) fail_sqlite(action());
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

// Gives 0 for a missing key and on failure as well as for a stored 0; has tells a missing key from
// a stored 0.
int ProfileStore::get(std::string_view key) {
    if (!db_) return 0;
    sqlite3_bind_text(get_, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(get_);
    long long v = 0;
    // Read as 64 bits so the clamp can see the real size: 3000000000 comes back as 2147483647.
    if (rc == SQLITE_ROW) v = sqlite3_column_int64(get_, 0);
    else if (rc != SQLITE_DONE) fail_sqlite("cannot read '" + std::string(key) + "'");
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    // Values are 32-bit; a wider number written by another program is clamped, not wrapped.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool ProfileStore::has(std::string_view key) {
    if (!db_) return false;
    // Uses the same statement as get, and a returned row means that the key exists whatever its
    // value.
    sqlite3_bind_text(get_, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(get_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail_sqlite("cannot read '" + std::string(key) + "'");
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return rc == SQLITE_ROW;
}

std::vector<std::pair<std::string, int>> ProfileStore::all() {
    std::vector<std::pair<std::string, int>> out;
    if (!db_) return out;
    Statement st;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM profile ORDER BY key", -1, &st.s, nullptr) != SQLITE_OK) {
        fail_sqlite("cannot list the keys");
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
        out.emplace_back(k ? k : "", sqlite3_column_int(st.s, 1));
    }
    if (rc != SQLITE_DONE) fail_sqlite("cannot list the keys");
    return out;
}

void ProfileStore::trace(const std::string& line) const {
    if (!trace_) return;
    const std::string out = "store: " + line + "\n";
    // One unbuffered write, so a line is either wholly on the stream or not at all.
    [[maybe_unused]] const ssize_t n = ::write(2, out.data(), out.size());
}

bool ProfileStore::exec(const char* sql, const char* what) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    return fail_sqlite(what);
}

bool ProfileStore::set(std::string_view key, int value) {
    if (!run(set_, &key, &value, "write")) return false;
    trace("set " + std::string(key) + "=" + std::to_string(value));
    return true;
}

bool ProfileStore::remove(std::string_view key) {
    if (!run(remove_, &key, nullptr, "delete")) return false;
    trace("remove " + std::string(key));
    return true;
}

bool ProfileStore::clear() {
    if (!run(clear_, nullptr, nullptr, "delete every key")) return false;
    trace("clear");
    return true;
}

bool ProfileStore::set_all(std::initializer_list<std::pair<std::string_view, int>> values) {
    if (!db_) return fail("cannot write several keys", kNotOpen);
    if (!exec("BEGIN IMMEDIATE", "cannot begin a write")) return false;
    std::string line = "set";
    for (const auto& [key, value] : values) {
        if (!run(set_, &key, &value, "write")) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        line += " " + std::string(key) + "=" + std::to_string(value);
    }
    if (!exec("COMMIT", "cannot commit a write")) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    trace(line);
    return true;
}

ProfileStore& StoreSubsystem::store() {
    // The environment is read here, on the first call, and changing it later does not move the
    // store. A store that failed to open is kept too and not retried.
    if (!store_) store_ = std::make_unique<ProfileStore>(default_profile_path());
    return *store_;
}

ProfileStore& StoreSubsystem::open(std::filesystem::path file) {
    // The old store is closed before the new one opens, so reopening the same file does not put
    // two connections on it. References handed out earlier are invalid from here on.
    store_.reset();
    store_ = std::make_unique<ProfileStore>(std::move(file));
    return *store_;
}

ProfileStore& profile_store() { return Engine::current().subsystem<StoreSubsystem>().store(); }

} // namespace zk

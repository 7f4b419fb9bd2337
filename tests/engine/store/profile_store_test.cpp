/*
 * Drives zk::ProfileStore against real SQLite files in throwaway folders and checks its promises
 * from outside as well as through its own calls. A test usually writes through one store object,
 * lets its scope end, then looks at the file with a raw SQLite connection, a byte comparison or a
 * second store. The crash and read-only tests fork a child that does the store work and reports
 * through a pipe, so the parent can kill it or let it give up rights without harming the test
 * process. The final test goes through the engine, where an environment variable picks the file.
 * The helpers at the top handle folders, raw bytes and pipe reads.
 */
#include "engine/store/profile_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

/// A fresh folder under the system temp folder, removed afterwards.
class TempDir {
public:
    // Two random numbers go into the name so that test processes running at the same time do not
    // share a folder.
    TempDir() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("zolvek-store-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    // Adds the owner's rights on the top folder before deleting, since entries cannot be removed
    // from a folder without write permission. The error_code overloads keep the destructor from
    // throwing. Rights on nested folders are not restored here; a test that locks one has to
    // unlock it itself.
    ~TempDir() {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path operator/(const std::string& name) const { return dir_ / name; }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
};

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and callers
// can reopen the file at once.
void write_bytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

/// Runs `sql` on a raw SQLite connection and returns the first column of the first row.
std::string query_one(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // Opened without the create flag, so a missing file yields "<error>" instead of a new empty
    // database that would make a check look at the wrong thing.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// A pipe may hand over fewer bytes than asked for, so this loops until all n have arrived. It
// returns false at end of file or on a read error, even if part of the value was already read.
bool read_all(int fd, void* buf, size_t n) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

} // namespace

TEST(ProfileStore, AbsentKeysReadZeroAndEachOperationTakesEffect) {
    TempDir dir;
    zk::ProfileStore store(dir / "profile.sqlite");
    ASSERT_TRUE(store.is_open()) << store.error();

    // A reading of 0 alone does not say whether the key exists, which is why has() is checked
    // beside get().
    EXPECT_EQ(store.get("Money"), 0);
    EXPECT_FALSE(store.has("Money"));

    EXPECT_TRUE(store.set("Money", 150));
    EXPECT_TRUE(store.set("Money", -20)); // replaces; money may go below 0
    // The two ends of the int range would expose any narrowing or sign loss on the way into the
    // file and back.
    EXPECT_TRUE(store.set("min", INT_MIN));
    EXPECT_TRUE(store.set("max", INT_MAX));
    EXPECT_TRUE(store.set("zero", 0));
    EXPECT_EQ(store.get("Money"), -20);
    EXPECT_EQ(store.get("min"), INT_MIN);
    EXPECT_EQ(store.get("max"), INT_MAX);
    EXPECT_TRUE(store.has("zero")) << "a stored 0 is present, unlike an absent key";

    EXPECT_TRUE(store.remove("Money"));
    // Removing a key that was never stored counts as success, so callers need no has() check
    // first.
    EXPECT_TRUE(store.remove("never-written"));
    EXPECT_EQ(store.get("Money"), 0);
    EXPECT_FALSE(store.has("Money"));
    EXPECT_TRUE(store.has("min"));

    EXPECT_TRUE(store.clear());
    for (const char* key : {"min", "max", "zero"}) EXPECT_FALSE(store.has(key)) << key;
    EXPECT_TRUE(store.error().empty()) << store.error();
}

TEST(ProfileStore, ValuesOutliveTheProcessObjectAndTheFileIsAWriteAheadLogStore) {
    TempDir dir;
    // Neither "nested" nor "folders" exists yet, so opening the store has to create both levels.
    const fs::path file = dir / "nested" / "folders" / "profile.sqlite";
    {
        zk::ProfileStore store(file);
        ASSERT_TRUE(store.is_open()) << store.error();
        store.set("shengli", 3);
        store.set("caizhi", 2);
        store.remove("caizhi");
    }
    // SQLite records write-ahead mode in the database file itself, so this separate connection
    // still sees it after the store has closed.
    EXPECT_EQ(query_one(file, "PRAGMA journal_mode"), "wal");
    zk::ProfileStore again(file);
    ASSERT_TRUE(again.is_open()) << again.error();
    EXPECT_EQ(again.get("shengli"), 3);
    EXPECT_FALSE(again.has("caizhi"));
}

TEST(ProfileStore, LocationComesFromOverrideThenXdgThenHome) {
    struct Case {
        const char* override_path;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // In order: the override wins, an empty override counts as unset, a relative second argument
    // is skipped in favour of the home folder, a null one is too, and with nothing to go on the
    // result is an empty path.
    const Case cases[] = {
        {"/tmp/p.sqlite", "/data", "/home/u", "/tmp/p.sqlite"},
        {"", "/data", "/home/u", "/data/zolvek/profile.sqlite"},
        {nullptr, "relative/dir", "/home/u", "/home/u/.local/share/zolvek/profile.sqlite"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/zolvek/profile.sqlite"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::profile_path_from(c.override_path, c.xdg, c.home), fs::path(c.expected))
            << (c.override_path ? c.override_path : "null") << " " << (c.xdg ? c.xdg : "null");
}

// A child writes key after key and reports each acknowledged write through a pipe; it is
// killed mid-loop. Every acknowledged value must be in the file, and the file intact.
TEST(ProfileStore, KilledWriterLosesNoAcknowledgedWriteAndLeavesAnIntactFile) {
    TempDir dir;
    const fs::path file = dir / "profile.sqlite";
    std::set<int> acknowledged;
    // The rounds share one file, so from the second round on the store opens a file whose last
    // writer was killed.
    for (int round = 0; round < 4; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // The child opens its own store after the fork because a SQLite connection must not be
            // carried across one. The parent opens the file only after the last child is dead.
            zk::ProfileStore store(file);
            // Rounds start at 0, 1000000, 2000000 and 3000000, so their keys do not overlap. The
            // largest values stay near 21 million, well inside an int.
            for (int i = round * 1000000;; ++i) {
                // _exit skips the test framework's cleanup in the child, and the differing codes
                // tell a failed store write from a failed pipe write.
                if (!store.set("k" + std::to_string(i), i * 7 + 1)) ::_exit(3);
                // The number is sent only after set() returned true, so whatever the parent reads
                // is a write the store claimed to have kept.
                if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(4);
            }
        }
        ::close(fds[1]);
        // Let a varying number of writes through, then kill without warning.
        const int before_kill = 500 + round * 700;
        int got = 0, key = 0;
        // The parent has closed its own write end, so a child that exits early shows up as end of
        // file here instead of a read that blocks forever.
        while (got < before_kill && read_all(fds[0], &key, sizeof key)) {
            acknowledged.insert(key);
            ++got;
        }
        ASSERT_EQ(got, before_kill) << "the writer stopped early";
        ::kill(child, SIGKILL);
        while (read_all(fds[0], &key, sizeof key)) acknowledged.insert(key); // acks sent before death
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Death by SIGKILL proves the child was still in its loop; an exit code of 3 or 4 would
        // mean it had failed on its own.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }

    EXPECT_EQ(query_one(file, "PRAGMA integrity_check"), "ok");
    zk::ProfileStore store(file);
    ASSERT_TRUE(store.is_open()) << store.error();
    int missing = 0;
    for (int k : acknowledged)
        if (store.get("k" + std::to_string(k)) != k * 7 + 1) ++missing;
    EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged writes";
    // The sum is the minimum read before each kill, 500 + round * 700 for rounds 0 to 3, or 6200
    // keys. It guards against passing with hardly any writes made.
    EXPECT_GE(acknowledged.size(), 500u + 1200u + 1900u + 2600u);
}

TEST(ProfileStore, FileThatIsNotAStoreIsReportedAndLeftUntouched) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* expected_words;
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& p) { write_bytes(p, std::string(3000, 'x') + "not a database"); },
         "not a profile store"},
        {"other program's database",
         [](const fs::path& p) {
             // This is a valid SQLite file, so opening it as a database succeeds and the store has
             // to refuse it by its contents.
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "profile.sqlite";
        c.make(file);
        const std::string before = read_bytes(file);
        // The number of folder entries reveals side files, such as a write-ahead log, that a
        // comparison of the main file's bytes would miss.
        const auto listing_before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
        {
            // The store is destroyed before the comparisons below, so they also cover whatever
            // closing does.
            zk::ProfileStore store(file);
            EXPECT_FALSE(store.is_open());
            EXPECT_NE(store.error().find(file.string()), std::string::npos) << store.error();
            EXPECT_NE(store.error().find(c.expected_words), std::string::npos) << store.error();
            // A store that failed to open can still be called: reads give 0 and writes return
            // false.
            EXPECT_EQ(store.get("Money"), 0);
            EXPECT_FALSE(store.set("Money", 5));
            EXPECT_FALSE(store.clear());
        }
        EXPECT_EQ(read_bytes(file), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), listing_before)
            << "no log files were created beside it";
    }
}

// The opening runs in a child that drops root's rights (root writes anywhere), so the
// folder is really read-only to it.
TEST(ProfileStore, ReadOnlyLocationIsReportedAndLeavesTheFileUntouched) {
    TempDir dir;
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    const fs::path existing = locked / "profile.sqlite";
    {
        // A proper store is made while the folder is still writable, so a later refusal comes from
        // the permissions and not from the contents.
        zk::ProfileStore store(existing);
        ASSERT_TRUE(store.is_open()) << store.error();
        store.set("Money", 42);
    }
    const std::string before = read_bytes(existing);
    fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add); // others may enter
    fs::permissions(existing, fs::perms::all, fs::perm_options::add);   // ... and read it
    // Replaces the folder's rights with read and enter for all, write for nobody. The file itself
    // stays writable, so it is the folder that stands in the way.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    // Three ways to meet the locked folder: a store already there, a file that would have to be
    // created, and a subfolder that would have to be created.
    const std::vector<fs::path> targets = {existing, locked / "missing.sqlite", locked / "sub" / "profile.sqlite"};
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // The user id goes last, because once root is given up the process may no longer change
        // its groups. A run that is not root skips all three calls.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(5);
        std::string report;
        for (const auto& t : targets) {
            zk::ProfileStore store(t);
            report += (store.is_open() ? "open" : "closed") + std::string("\t") + store.error() + "\n";
        }
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buf[4096];
    // Reads until the child's exit closes the pipe, and does so before waitpid, so a long report
    // cannot leave the child stuck on a full pipe.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    std::istringstream lines(report);
    for (const auto& t : targets) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << report;
        // rfind with position 0 matches at the start of the line only, so "closed" inside an error
        // text does not count.
        EXPECT_EQ(line.rfind("closed\t", 0), 0u) << line;
        EXPECT_NE(line.find(t.string()), std::string::npos) << line;
        EXPECT_TRUE(line.find("not writable") != std::string::npos || line.find("cannot create") != std::string::npos)
            << line;
    }
    EXPECT_EQ(read_bytes(existing), before);
    EXPECT_FALSE(fs::exists(locked / "missing.sqlite"));
    // Write permission must return before TempDir's destructor runs, since that opens up the outer
    // folder only.
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add);
}

TEST(ProfileStore, EngineReachesTheStoreNamedByTheEnvironmentOrOpenedByATest) {
    TempDir dir;
    const fs::path from_env = dir / "env.sqlite";
    // Copied into a string because the setenv call below may invalidate the pointer getenv
    // returned.
    const std::string saved = std::getenv("ZOLVEK_PROFILE") ? std::getenv("ZOLVEK_PROFILE") : "";
    // Set before the engine is built, so the variable is in place whenever the engine comes to
    // read it.
    setenv("ZOLVEK_PROFILE", from_env.c_str(), 1);
    {
        zk::Engine engine(zk::EngineConfig{dir.path(), 1, true});
        EXPECT_EQ(zk::profile_store().file(), from_env);
        zk::profile_store().set("quality", 2);
        auto& opened = engine.subsystem<zk::StoreSubsystem>().open(dir / "other.sqlite");
        EXPECT_EQ(&zk::profile_store(), &opened);
        // The newly opened file does not inherit the 2 written a moment ago; the last check finds
        // that value still in env.sqlite.
        EXPECT_EQ(zk::profile_store().get("quality"), 0);
    }
    setenv("ZOLVEK_PROFILE", saved.c_str(), 1);
    EXPECT_EQ(zk::ProfileStore(from_env).get("quality"), 2);
}

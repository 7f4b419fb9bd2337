// The profile through the real binary: values that outlive restarts, two battles
// settled through the harness with the screens opened twice in between, and the binary
// killed without warning while it settles, buys and draws.

#include "engine/store/profile_store.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Owns one directory for the length of a scope. The destructor also runs when an ASSERT returns
// early from a test, so failed tests leave no files behind.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        // Two random numbers go into the name because create_directories does not fail on a
        // directory that already exists: two test processes with equal names would quietly share
        // their files.
        dir_ = fs::temp_directory_path() /
               ("zolvek-profile-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    ~TempDir() {
        // The error_code overload keeps remove_all from throwing, since an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path operator/(const std::string& n) const { return dir_ / n; }

  private:
    fs::path dir_;
};

std::string content_dir() {
    return std::string(ZOLVEK_SOURCE_DIR) + "/content";
}

struct BinaryRun {
    // The raw value from std::system, not an exit code: 0 means a normal exit with code 0, and on
    // Linux an exit code of 1 shows up as 256.
    int status = -1;
    std::string out, err;
};

/// Runs the binary with `args` (a list), waiting for it; stdout and stderr captured.
BinaryRun run_binary(const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}) {
    // Holds only the two captured streams. It lives until the return, after both files have been
    // copied into strings.
    TempDir tmp;
    std::string cmd;
    // Entries are NAME=value words pasted unquoted before the command, so they hold for this one
    // run and must contain no spaces or shell characters. "DISPLAY=" sets the variable to empty.
    for (const auto& e : env)
        cmd += e + " ";
    cmd += "SDL_AUDIODRIVER=dummy '" + std::string(ZOLVEK_BINARY) + "'";
    // Single quotes keep paths and values with spaces as one argument each; an argument must not
    // contain a single quote itself.
    for (const auto& a : args)
        cmd += " '" + a + "'";
    // The streams are kept apart because callers parse stdout as JSON and read the store's trace
    // from stderr.
    cmd += " >'" + (tmp / "out").string() + "' 2>'" + (tmp / "err").string() + "'";
    BinaryRun r;
    r.status = std::system(cmd.c_str());
    // A file that cannot be opened gives an empty string.
    const auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    r.out = slurp(tmp / "out");
    r.err = slurp(tmp / "err");
    return r;
}

// Builds the argument list for a run of a fixed number of frames on the given profile, opening in
// `scene`. What is in `extra` goes last, so callers add their --set, --dump and --script pairs
// there.
std::vector<std::string> sim(const fs::path& profile, const std::string& scene, int frames,
                             std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {"sim",       "--content",      content_dir(),
                                  "--profile", profile.string(), "--scene",
                                  scene,       "--frames",       std::to_string(frames)};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

// Returns "ok" for a sound database, otherwise the first problem SQLite reports, or the "<cannot
// open>" text when opening or checking fails. Without the create flag a missing file is an error
// and not a new, empty and therefore sound database.
std::string integrity(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string out = "<cannot open>";
    // Opened as the game opens it on its next start (read-write: a killed writer's log is
    // recovered first).
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The statement has to go before the connection, because sqlite3_close refuses while one
        // is still open. Both calls accept null, so the failure paths need no branches.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Reads the table with plain SQLite and not through the profile store, so the checks do not lean
// on the code they test. A file that cannot be opened or has no such table gives an empty map,
// which the kill trials count as the state before the first commit.
std::map<std::string, int> all_keys(const fs::path& file) {
    std::map<std::string, int> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM profile", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                    sqlite3_column_int(st, 1);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before a binary starts to read it.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

} // namespace

TEST(ProfileBinary, TotalsSurviveRestartsAndAFreshProfileStartsAtZero) {
    TempDir dir;
    const fs::path file = dir / "profile.sqlite";
    // A fresh profile: the archive's first run, every shown count 0.
    BinaryRun r = run_binary(sim(file, "zolvek_archive", 3,
                                 {"--dump", "Canvas/Panel/VictoriesRow/Value/Text.text", "--dump",
                                  "Canvas/Panel/StoryRow/Value/Text.text"}));
    ASSERT_EQ(r.status, 0) << r.err;
    auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["dumps"][0]["values"]["Canvas/Panel/VictoriesRow/Value/Text.text"], "0");
    EXPECT_EQ(report["dumps"][0]["values"]["Canvas/Panel/StoryRow/Value/Text.text"], "未通关");
    // The whole map is compared, so a key too many fails as well as a wrong value. The first run
    // stores real zeros for the nine archive keys, sets Playerzhanji to 1, and must not create
    // Money or Score.
    EXPECT_EQ(all_keys(file), (std::map<std::string, int>{{"Playerzhanji", 1},
                                                          {"aScore", 0},
                                                          {"bScore", 0},
                                                          {"cScore", 0},
                                                          {"dScore", 0},
                                                          {"juqing", 0},
                                                          {"sScore", 0},
                                                          {"shengli", 0},
                                                          {"shibai", 0},
                                                          {"sssScore", 0}}));

    // Three runs of the totals screen, each after "a battle" of its own.
    for (int money : {50, -20, 35}) {
        // Each pass is a new process, so only the file carries the sum along: 50, then 30, then
        // 65.
        r = run_binary(sim(file, "zolvek_totals", 3,
                           {"--set", "TankGame.Money=" + std::to_string(money), "--set",
                            "TankGame.PlayerScore=7", "--dump",
                            "Canvas/Panel/MoneyRow/MoneyValue/Text.text"}));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    report = nlohmann::json::parse(r.out);
    // `r` was overwritten on each pass, so this is the report of the third run.
    EXPECT_EQ(report["dumps"][0]["values"]["Canvas/Panel/MoneyRow/MoneyValue/Text.text"], "65");
    // The game itself (play) reads the same file.
    r = run_binary({"play", "--content", content_dir(), "--profile", file.string(), "--scene",
                    "zolvek_totals", "--seconds", "0.1"},
                   {"SDL_VIDEODRIVER=offscreen", "DISPLAY="});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto keys = all_keys(file);
    EXPECT_EQ(keys.at("Money"), 65);
    // Three runs with a score of 7 each. A missing key makes at() throw, which fails the test too.
    EXPECT_EQ(keys.at("Score"), 21);
    EXPECT_EQ(keys.at("Playerzhanji"), 1);
    EXPECT_EQ(integrity(file), "ok");
}

TEST(ProfileBinary, AFileInTheStoredFormatIsReadByTheGameAsItStands) {
    // The stored format written by hand, as a later version will find today's files: the
    // store's application id, one table of integers under the key table's names.
    TempDir dir;
    const fs::path file = dir / "profile.sqlite";
    // Both the source of the inserted rows and the expected state at the end. Keys that none of
    // the dumps below ask for, such as shiye and minimap.zoom, are covered by that last
    // comparison.
    const std::map<std::string, int> stored = {
        {"Money", 4321},   {"Score", 77},   {"shengli", 3},       {"shibai", 2},
        {"juqing", 1},     {"sssScore", 1}, {"sScore", 2},        {"aScore", 3},
        {"bScore", 4},     {"cScore", 5},   {"dScore", 6},        {"Playerzhanji", 1},
        {"caizhi", 2},     {"caizhi2", 1},  {"caizhiyongyou", 2}, {"jiangli", 4},
        {"quality", 2},    {"shiye", 800},  {"minimap.zoom", 3}};
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The id and the table layout are spelled out here and not taken from the store's header,
        // so this test does not follow along when the store's own format changes.
        std::string sql = "PRAGMA application_id = 1514885190;"
                          "CREATE TABLE profile (key TEXT PRIMARY KEY NOT NULL,"
                          " value INTEGER NOT NULL) WITHOUT ROWID;";
        // Keys are pasted into the SQL without escaping, which works because none of them contains
        // a quote.
        for (const auto& [key, value] : stored)
            sql += "INSERT INTO profile VALUES ('" + key + "', " + std::to_string(value) + ");";
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
        // Closed before the first run, so the test holds no lock on the file while the game uses
        // it.
        sqlite3_close(db);
    }
    // The expected values are JSON because the dumps mix types: a label gives the string "3", a
    // counter field such as dScore gives the number 6.
    struct Screen {
        const char* scene;
        std::map<std::string, nlohmann::json> shown;
    };
    // In the garage, caizhi 2 and caizhiyongyou 2 make paint 2 owned, while caizhi2 at 1 does not
    // make paint 1 count as bought: it is still offered for sale.
    const Screen screens[] = {
        {"zolvek_totals", {{"Canvas/Panel/MoneyRow/MoneyValue/Text.text", "4321"}}},
        {"zolvek_archive",
         {{"Canvas/Panel/VictoriesRow/Value/Text.text", "3"},
          {"Canvas/Panel/DefeatsRow/Value/Text.text", "2"},
          {"Canvas/Panel/StoryRow/Value/Text.text", "已通关"},
          {"wanjiadangan.dScore", 6}}},
        {"zolvek_garage",
         {{"Canvas/Paint1/Status/Text.text", "Buy"},
          {"Canvas/Paint2/Status/Text.text", "Haved"},
          {"caizhitihuan.caizhi1", 2}}},
        {"zolvek_lottery", {{"Canvas/Panel/RewardsRow/Rewards/Text.text", "4"}}},
    };
    // The four runs share one file, so a screen that wrote something would disturb the ones after
    // it and the comparison at the end.
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.scene);
        std::vector<std::string> dumps;
        for (const auto& [path, value] : screen.shown) dumps.insert(dumps.end(), {"--dump", path});
        const BinaryRun r = run_binary(sim(file, screen.scene, 3, dumps));
        ASSERT_EQ(r.status, 0) << r.err;
        const auto values = nlohmann::json::parse(r.out)["dumps"][0]["values"];
        for (const auto& [path, value] : screen.shown) EXPECT_EQ(values[path], value) << path;
    }
    // Opening the screens changed nothing: no battle was played to settle.
    EXPECT_EQ(all_keys(file), stored);
    EXPECT_EQ(integrity(file), "ok");
}

TEST(ProfileBinary, AFileThatIsNotAProfileIsReportedAndLeftAsItIs) {
    TempDir dir;
    const fs::path file = dir / "notes.txt";
    // These bytes do not begin with the header of an SQLite database, so the file cannot be opened
    // as one.
    const std::string bytes = "my tank notes, not a profile\n";
    write_file(file, bytes);
    // The 50 gives the totals screen something to settle, and so a reason to write. The run still
    // ends with status 0: a profile that cannot be used is reported on stdout and does not stop
    // the game.
    BinaryRun r = run_binary(sim(file, "zolvek_totals", 3, {"--set", "TankGame.Money=50"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("is not a profile store"), std::string::npos) << r.out;
    std::ifstream in(file);
    std::stringstream now;
    now << in.rdbuf();
    EXPECT_EQ(now.str(), bytes);
}

TEST(ProfileBinary, TwoBattlesWithTheScreensOpenedTwiceSettleEachBattleOnce) {
    TempDir dir;
    const fs::path file = dir / "profile.sqlite";
    const fs::path script = dir / "script.json";
    // Each battle: the battle scene starts (its manager zeroes the counters), the battle's
    // money and score are put in as its fight would leave them, the real result screen
    // counts the victory or defeat and grades the score (A for 6, C for 2), the main menu
    // settles, then the totals and archive screens are each opened twice.
    write_file(script, R"({"events": [
      {"frame": 3, "set": {"TankGame.Money": 120, "TankGame.PlayerScore": 6}, "load_scene": "GameOver"},
      {"frame": 6, "load_scene": "zolvek_menu"},
      {"frame": 9, "load_scene": "zolvek_totals"},
      {"frame": 12, "load_scene": "zolvek_archive"},
      {"frame": 15, "load_scene": "zolvek_totals"},
      {"frame": 18, "load_scene": "zolvek_archive"},
      {"frame": 21, "load_scene": "Battlefield"},
      {"frame": 26, "set": {"TankGame.Money": 80, "TankGame.PlayerScore": 2, "Warfactory.tongguan": 1},
                    "load_scene": "gameover_shibai"},
      {"frame": 29, "load_scene": "zolvek_menu"},
      {"frame": 32, "load_scene": "zolvek_totals"},
      {"frame": 35, "load_scene": "zolvek_archive"},
      {"frame": 38, "load_scene": "zolvek_totals"},
      {"frame": 41, "load_scene": "zolvek_archive"}
    ]})");
    // The run itself opens the first Battlefield; the script loads the second one at frame 21. The
    // last load is at frame 41, which leaves the archive a few frames before the run ends at 44.
    BinaryRun r =
        run_binary(sim(file, "Battlefield", 44,
                       {"--script", script.string(), "--dump", "zongMS.zongmoney", "--dump",
                        "TankGame.BattlesStarted", "--dump", "wanjiadangan.juqing"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    int loads = 0;
    for (const auto& e : report["events"]) {
        // Entries that name a scene are the loads; the others are only checked for errors.
        if (e.contains("scene")) ++loads;
        EXPECT_FALSE(e.contains("error")) << e.dump();
    }
    // The opening scene plus the 13 loads in the script. A load that was skipped would otherwise
    // let the sums below pass without the repeated visits.
    EXPECT_EQ(loads, 1 + 13);
    const auto& v = report["dumps"][0]["values"];
    EXPECT_EQ(v["TankGame.BattlesStarted"], 2);
    // 120 from the won battle and 80 from the lost one. Settling again on any of the later screens
    // would give more.
    EXPECT_EQ(v["zongMS.zongmoney"], 200);
    EXPECT_EQ(v["wanjiadangan.juqing"], 1);
    const auto keys = all_keys(file);
    // Score is 6 + 2. The victory brings the A, the defeat the C, and tongguan set in the second
    // battle turns juqing to 1.
    const std::map<std::string, int> want = {{"Money", 200}, {"Score", 8},    {"shengli", 1},
                                             {"shibai", 1},  {"juqing", 1},   {"aScore", 1},
                                             {"cScore", 1},  {"sssScore", 0}, {"sScore", 0},
                                             {"bScore", 0},  {"dScore", 0},   {"Playerzhanji", 1}};
    // The -999 tells a missing key from a stored 0, so sssScore has to be present and not merely
    // read as zero. Keys outside the list are not checked here.
    for (const auto& [key, value] : want)
        EXPECT_EQ(keys.count(key) ? keys.at(key) : -999, value) << key;
}

namespace {

/// One commit as the store reported it: "set K=V K=V", "remove K" or "clear".
using Commit = std::string;

// Replays one commit on a map that stands for the stored table. "set Money=50 Score=7" changes
// both keys and leaves the others, "remove K" drops K, and an unknown verb changes nothing.
void apply(std::map<std::string, int>& state, const Commit& c) {
    std::istringstream in(c);
    std::string verb;
    in >> verb;
    // Clearing names no keys, so the loop below has nothing to read.
    if (verb == "clear") state.clear();
    std::string item;
    while (in >> item) {
        if (verb == "remove")
            state.erase(item);
        else if (const auto eq = item.find('='); verb == "set" && eq != std::string::npos)
            state[item.substr(0, eq)] = std::stoi(item.substr(eq + 1));
    }
}

// Returns, in order, what follows "store: " on the lines that begin with it; other output on
// stderr is skipped. getline reports the end of the text only when no newline closed the line, so
// a trailing "store: set Mon" is dropped.
std::vector<Commit> commits_in(const std::string& err) {
    std::vector<Commit> out;
    std::istringstream in(err);
    std::string line;
    // Only whole lines count: a line cut by the kill was not acknowledged.
    while (std::getline(in, line))
        if (!in.eof() && line.rfind("store: ", 0) == 0) out.push_back(line.substr(7));
    return out;
}

/// The binary run that the kill trials interrupt: the totals' settlement, the archive's
/// first run and settlement, purchases and paint changes in the garage, then a long row
/// of lottery draws.
std::vector<std::string> busy_run(const fs::path& file, const fs::path& script) {
    // The garage clicks buy paint 1, change to the free paint 3 and back, then do the same with
    // paint 2, so purchases and plain changes of paint both reach the store.
    std::string events = R"({"frame": 2, "load_scene": "zolvek_archive"},
      {"frame": 4, "load_scene": "zolvek_garage"},
      {"frame": 6, "click": "Paint1"}, {"frame": 7, "click": "Paint3"}, {"frame": 8, "click": "Paint1"},
      {"frame": 9, "click": "Paint2"}, {"frame": 10, "click": "Paint3"}, {"frame": 11, "click": "Paint2"},
      {"frame": 12, "load_scene": "zolvek_lottery"})";
    // Frames 14 to 399 give 386 clicks, one a frame, so the draws make up by far the longest part
    // of the story.
    for (int f = 14; f < 400; ++f)
        events += R"(, {"frame": )" + std::to_string(f) + R"(, "click": "DrawButton"})";
    write_file(script, "{\"events\": [" + events + "]}");
    // The starting values give the settlements something to write and leave money for the garage
    // and the lottery.
    return sim(file, "zolvek_totals", 400,
               {"--script", script.string(), "--set", "TankGame.Money=5000", "--set",
                "TankGame.PlayerScore=70", "--set", "Victory.shengli=1", "--set",
                "pingfen.jiluS=1"});
}

} // namespace

// An undisturbed run gives the full list of commits. Each trial then runs the same script in a
// child process, kills it, and compares the file it left with a replay of the commits that child
// had reported.
TEST(ProfileBinary, KilledWhileSettlingAndBuyingKeepsEveryAcknowledgedValue) {
    TempDir dir;
    const fs::path script = dir / "script.json";
    // The whole story once, to know every commit in order.
    const fs::path ref = dir / "reference.sqlite";
    // The variable makes the store report each commit on stderr, which is the list the trials are
    // measured against.
    BinaryRun full = run_binary(busy_run(ref, script), {"ZOLVEK_STORE_TRACE=1"});
    ASSERT_EQ(full.status, 0) << full.err;
    const std::vector<Commit> story = commits_in(full.err);
    // Fewer commits would mean that most draws did not go through, and the kills would then have
    // little to interrupt.
    ASSERT_GT(story.size(), 300u);
    // Everything before the first draw.
    size_t first_commits = 0;
    // A draw saves jiangli, so the first commit that names it ends the settlements and purchases.
    // The index found is also the number of commits before it.
    while (first_commits < story.size() &&
           story[first_commits].find("jiangli=") == std::string::npos)
        ++first_commits;
    // Also keeps first_commits - 1 from wrapping round when it is used as the upper bound of a
    // random range.
    ASSERT_GT(first_commits, 15u);

    // 50 trials (about two seconds); ZOLVEK_KILL_TRIALS sets another number.
    const char* env = std::getenv("ZOLVEK_KILL_TRIALS");
    const int trials = env ? std::atoi(env) : 50;
    const char* seed = std::getenv("ZOLVEK_KILL_SEED");
    // With the fixed seed the targets and delays repeat from run to run; the exact moment of a
    // kill still depends on the scheduler.
    std::mt19937 rng(seed ? static_cast<unsigned>(std::atol(seed)) : 17u);
    // in_startup, in_first and in_draws split the checked trials by how many commits were
    // reported, whatever the trial aimed at.
    int acknowledged_total = 0, lost = 0, broken = 0, killed = 0, in_startup = 0, in_first = 0,
        in_draws = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const fs::path file = dir / ("trial" + std::to_string(trial) + ".sqlite");
        // Built before the fork. It writes the script again with the same text, which disturbs
        // nobody because the child before it has already been waited for.
        const auto args = busy_run(file, script);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child turns into the binary directly and not through the shell as in run_binary, so
        // the pid belongs to the game and SIGKILL hits it and not a shell in front of it. Its
        // stderr is the pipe.
        if (child == 0) {
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::setenv("ZOLVEK_STORE_TRACE", "1", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            // execv takes pointers to writable characters. They point into `bin` and `copy`, so
            // both strings must stay alive and unchanged until the call.
            std::vector<char*> argv;
            std::string bin = ZOLVEK_BINARY;
            argv.push_back(bin.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy)
                argv.push_back(a.data());
            // Marks the end of the array. execv returns only on failure, and _exit then leaves
            // without running destructors, so the child cannot delete the directory the parent
            // still uses.
            argv.push_back(nullptr);
            ::execv(bin.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // Kill after a random number of acknowledged commits (0: during start-up), a
        // random moment later, so the kill lands inside writes of every kind.
        // A few trials die during start-up, while the file is made.
        // A tenth die during start-up, while the file is made; four tenths in the first
        // commits (settlements, first-run clearing, purchases); the rest anywhere.
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        // Of the ten kinds, 0 is start-up, 1 to 4 aim at the first commits and 5 to 9 at the whole
        // story.
        const bool early = kind == 0;
        const size_t target = early ? 0
                              : kind < 5
                                  ? std::uniform_int_distribution<size_t>(0, first_commits - 1)(rng)
                                  : std::uniform_int_distribution<size_t>(0, story.size() - 1)(rng);
        // Up to 30 ms during start-up, where the wait counts from the fork; otherwise up to 0.4 ms
        // after the target was reached, so that the kill stays near it.
        const int delay_us = std::uniform_int_distribution<int>(0, early ? 30000 : 400)(rng);
        std::string err;
        char buf[4096];
        size_t lines = 0;
        // Counts each newline on stderr, so the target is only approximate if other lines are
        // mixed in; the checks below use commits_in instead. The parent has closed its own write
        // end, so read returns 0 when the child exits and the loop cannot hang.
        while (lines < target) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break; // the run ended first
            err.append(buf, static_cast<size_t>(n));
            lines += static_cast<size_t>(std::count(buf, buf + n, '\n'));
        }
        ::usleep(static_cast<useconds_t>(delay_us));
        ::kill(child, SIGKILL);
        // Waits until the process is really gone, so it no longer holds the file when the checks
        // open it.
        int status = 0;
        ::waitpid(child, &status, 0);
        // A run that finished before the signal is not counted as killed, but its file is checked
        // all the same.
        if (WIFSIGNALED(status)) ++killed;
        ssize_t n;
        // The pipe still holds what the child wrote before it died. Leaving that unread would make
        // reported commits look unreported, and the file would seem to be ahead of them.
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            err.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);

        const std::vector<Commit> acked = commits_in(err);
        (acked.empty() ? in_startup : acked.size() < first_commits ? in_first : in_draws) += 1;
        acknowledged_total += static_cast<int>(acked.size());
        ASSERT_LE(acked.size(), story.size());
        // The reports must be a prefix of the story, for only then is story[acked.size()] the
        // commit that was under way.
        for (size_t i = 0; i < acked.size(); ++i)
            ASSERT_EQ(acked[i], story[i]) << "the run is not deterministic";
        // The two states the file may hold. After 20 reported commits it has to match the first 20
        // or the first 21, nothing older and nothing in between.
        std::map<std::string, int> after_acked, after_next;
        for (const auto& c : acked)
            apply(after_acked, c);
        after_next = after_acked;
        // One commit may have been made and not yet reported when the kill came.
        if (acked.size() < story.size()) apply(after_next, story[acked.size()]);
        if (!fs::exists(file)) {
            // A missing file is fine only while nothing had been reported. This adds no failure of
            // its own; the check of `lost` after the loop catches it.
            if (!acked.empty()) ++lost;
            continue;
        }
        // Comes before all_keys because it opens the file read-write and so completes the
        // recovery, which the read-only connection should not be left to do.
        if (const std::string check = integrity(file); check != "ok") {
            ++broken;
            ADD_FAILURE() << "trial " << trial << ": integrity check says " << check;
        }
        const auto stored = all_keys(file);
        if (stored != after_acked && stored != after_next) {
            ++lost;
            ADD_FAILURE() << "trial " << trial << ": " << acked.size()
                          << " commits acknowledged, the file holds another state";
        }
    }
    // Printed on success too, since it shows whether the kills were spread over all phases or
    // bunched in one.
    std::cout << "kill trials: " << trials << ", killed " << killed << " (before the first commit "
              << in_startup << ", in settlement and purchases " << in_first << ", in draws "
              << in_draws << "), commits acknowledged " << acknowledged_total << ", states lost "
              << lost << ", integrity failures " << broken << " (" << story.size()
              << " commits in a whole run, " << first_commits << " before the draws)\n";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(broken, 0);
}

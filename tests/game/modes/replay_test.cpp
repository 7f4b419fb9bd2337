// Battle replays with the real binary and the real battles: a battle played by a scripted
// player is recorded and played back headless to the very state hash it ended in; a
// battle recorded in the (offscreen) window plays back headless alike; a file cut short,
// changed or made with other content is refused with a message, never played.

#include "engine/sim/replay.hpp"
#include "support/screenshot_run.hpp"
#include "support/test_files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Outcome {
    int code = -1;
    std::string out, err;
};

Outcome run(const std::string& args) {
    const fs::path err_file = fs::temp_directory_path() / ("zolvek-replay-err-" + std::to_string(::getpid()));
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(ZOLVEK_BINARY) + " " +
                            args + " 2>" + err_file.string();
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = zk::test::read_bytes(err_file);
    fs::remove(err_file);
    return r;
}

const std::string kContent = std::string(ZOLVEK_SOURCE_DIR) + "/content";

// A player on the keys and the mouse: drives, turns, looks round, fires, changes shell,
// then hands over to the autopilot (a script action, recorded as one).
const char* kPlayer = R"({"events": [
    {"frame": 1, "keys_down": ["W"]},
    {"frame": 60, "keys_down": ["A"], "axes": {"Mouse X": 3.0}},
    {"frame": 90, "keys_up": ["A"], "mouse_down": [0]},
    {"frame": 95, "mouse_up": [0], "axes": {"Mouse Y": -1.5}},
    {"frame": 120, "keys_down": ["D", "Space"]},
    {"frame": 121, "keys_up": ["Space"]},
    {"frame": 150, "keys_up": ["D", "W"], "keys_down": ["Q"]},
    {"frame": 151, "keys_up": ["Q"]},
    {"frame": 200, "autopilot": true}]})";

class Replays : public ::testing::Test {
protected:
    fs::path dir = zk::test::fresh_dir("replays");
    fs::path script = dir / "player.json";
    void SetUp() override { std::ofstream(script) << kPlayer; }
    void TearDown() override { fs::remove_all(dir); }

    /// Records `scene` with the scripted player; the file, and the harness's report.
    fs::path record(const std::string& scene, int seed, double seconds, json& report, const std::string& extra = "") {
        const fs::path file = dir / (scene + "-" + std::to_string(seed) + ".zkreplay");
        const Outcome r = run("sim --content " + kContent + " --scene " + scene + " --seed " + std::to_string(seed) +
                          " --seconds " + std::to_string(seconds) + " --frame-time 0.03333333333333333 --script " +
                          script.string() + " --record " + file.string() + " " + extra);
        EXPECT_EQ(r.code, 0) << r.err;
        report = json::parse(r.out, nullptr, false);
        return file;
    }
};

TEST_F(Replays, RecordedBattlesPlayBackHeadlessToTheStateTheyEndedIn) {
    // Two maps and modes, three seeds; against the hard AI some battles end in a result
    // screen within the 150 s (the hash is then the battle's last state as its scene
    // unloads), and the level, a run-wide value, must come back from the file.
    int ended = 0;
    for (const std::string scene : {"zolvek_duikang", "Annihilation"})
        for (int seed : {2, 5, 11}) {
            SCOPED_TRACE(scene + " seed " + std::to_string(seed));
            json rec;
            const fs::path file = record(scene, seed, 150, rec, seed == 2 ? "" : "--set AIDifficulty.Level=hard");
            ASSERT_TRUE(rec.is_object());
            ASSERT_EQ(rec["recorded"], file.string());
            std::string result;
            for (const auto& e : rec["events"])
                if (e.contains("scene") && e["scene"] != scene) {
                    result = e["scene"];
                    break;
                }
            ended += !result.empty();

            const Outcome play = run("sim --content " + kContent + " --replay " + file.string());
            ASSERT_EQ(play.code, 0) << play.err;
            const json rep = json::parse(play.out, nullptr, false);
            ASSERT_TRUE(rep.is_object()) << play.out;
            EXPECT_EQ(rep["scene"], scene);
            EXPECT_EQ(rep["seed"], seed);
            EXPECT_EQ(rep["result"], result);
            EXPECT_EQ(rep["state_hash"].get<std::string>().size(), 16u);
            EXPECT_EQ(rep["state_hash"], rep["recorded_hash"]);
            EXPECT_TRUE(rep["matches"].get<bool>());
            EXPECT_TRUE(rep["values_not_set"].empty()) << rep["values_not_set"];
            // Not ended: the battle is the whole run, so its length is the run's.
            if (result.empty()) EXPECT_NEAR(rep["seconds"].get<double>(), 150, 0.05);
            else EXPECT_LT(rep["seconds"].get<double>(), 150);
        }
    EXPECT_GT(ended, 0) << "no battle reached its result screen; the unload case went untested";
}

TEST_F(Replays, ABattleRecordedInTheWindowPlaysBackHeadless) {
    const fs::path file = dir / "window.zkreplay";
    const auto shot = zk_test::run_screenshot(
        "replay_window_recording", "--scene zolvek_duikang --seed 4 --frames 480 --record " + file.string(), kPlayer);
    ASSERT_FALSE(shot.empty()) << shot.log;
    const Outcome play = run("sim --content " + kContent + " --replay " + file.string());
    ASSERT_EQ(play.code, 0) << play.err;
    const json rep = json::parse(play.out, nullptr, false);
    ASSERT_TRUE(rep.is_object()) << play.out;
    EXPECT_EQ(rep["frames"], 480);
    EXPECT_TRUE(rep["matches"].get<bool>()) << rep["state_hash"] << " vs recorded " << rep["recorded_hash"];
}

TEST_F(Replays, ABattleEnteredThroughTheMenuInTheWindowPlaysBackHeadless) {
    // The whole way a player comes to a battle: the logo, the main menu, the mode panel by
    // the keys, the loading screen, then the battle, in the (offscreen) window. The player
    // has money (the entry fee is paid on the way) and the hard level as the setting; W and
    // the mouse button are held from the menu into the battle. The menu frames leave the
    // fixed-step clock part-way to its next step, which the battle starts from.
    const fs::path profile = dir / "profile.sqlite";
    const Outcome made = run("sim --content " + kContent + " --profile " + profile.string() +
                             " --scene zolvek_menu --frames 1 --set Profile.Money=500 --set Profile.AIDifficulty=2");
    ASSERT_EQ(made.code, 0) << made.err;
    auto tap = [](int frame, const char* key) { return json{{"frame", frame}, {"keys_down", {key}}, {"keys_up", {key}}}; };
    const json events = json::array({
        tap(380, "DownArrow"), // the menu: the battle-entry button
        tap(382, "Return"),    // the mode panel, its first button (the story battle) selected
        {{"frame", 385}, {"mouse_position", {300, 200}}, {"mouse_down", {0}}},
        tap(386, "DownArrow"), // the versus battle
        {{"frame", 387}, {"keys_down", {"W"}}},
        tap(388, "Return"),    // its loading screen, then the battle
        {{"frame", 760}, {"mouse_up", {0}}, {"axes", {{"Mouse X", 2.0}}}},
        {{"frame", 900}, {"mouse_down", {0}}, {"axes", {{"Mouse X", 3.0}, {"Mouse Y", -1.0}}}},
        {{"frame", 905}, {"mouse_up", {0}}},
        {{"frame", 1000}, {"keys_up", {"W"}}, {"keys_down", {"A", "Space"}}},
        {{"frame", 1001}, {"keys_up", {"Space"}}},
        {{"frame", 1100}, {"keys_up", {"A"}}, {"keys_down", {"Q"}}},
        {{"frame", 1101}, {"keys_up", {"Q"}}},
        {{"frame", 1200}, {"autopilot", true}},
    });
    const fs::path file = dir / "menu.zkreplay";
    const auto shot = zk_test::run_screenshot("replay_menu_recording",
                                              "--profile " + profile.string() + " --frames 3600 --skip-seconds 29.5" +
                                                  " --record " + file.string(),
                                              json{{"events", events}}.dump());
    ASSERT_FALSE(shot.empty()) << shot.log;

    zk::Replay rec;
    ASSERT_EQ(zk::load_replay(file, rec), "");
    EXPECT_EQ(rec.scene, "zolvek_duikang");
    EXPECT_EQ(rec.mode, "versus");
    const std::map<std::string, int> keys(rec.profile.begin(), rec.profile.end());
    EXPECT_EQ(keys.count("Money") ? keys.at("Money") : -1, 300) << "the fee is paid before the battle";
    EXPECT_EQ(keys.count("AIDifficulty") ? keys.at("AIDifficulty") : -1, 2);
    EXPECT_GT(rec.fixed_step_remainder, 0);
    // The battle from its first frame to the picture: the frames before it are the menu's.
    EXPECT_GT(rec.frames.size(), 2700u);
    EXPECT_LT(rec.frames.size(), 3000u);

    const Outcome play = run("sim --content " + kContent + " --replay " + file.string());
    ASSERT_EQ(play.code, 0) << play.err;
    const json rep = json::parse(play.out, nullptr, false);
    ASSERT_TRUE(rep.is_object()) << play.out;
    EXPECT_EQ(rep["frames"], rec.frames.size());
    EXPECT_TRUE(rep["values_not_set"].empty()) << rep["values_not_set"];
    EXPECT_TRUE(rep["matches"].get<bool>()) << rep["state_hash"] << " vs recorded " << rep["recorded_hash"];
}

TEST_F(Replays, CutChangedOrForeignFilesAreRefusedWithAMessage) {
    json rec;
    const fs::path file = record("zolvek_duikang", 3, 8, rec);
    const std::string bytes = zk::test::read_bytes(file);
    ASSERT_GT(bytes.size(), 100u);

    // Cut at random bytes (and at the edges of the header and check sum): every one is
    // refused in the reader, which never reads past what is there.
    std::mt19937 gen(24);
    std::vector<size_t> cuts{0, 1, 7, 8, 9, 10, 20, bytes.size() - 9, bytes.size() - 8, bytes.size() - 1};
    for (int i = 0; i < 200; ++i) cuts.push_back(std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(gen));
    for (size_t cut : cuts) {
        zk::Replay r;
        EXPECT_FALSE(zk::decode_replay(std::string_view(bytes).substr(0, cut), r).empty()) << "cut at " << cut;
    }
    zk::Replay whole;
    ASSERT_EQ(zk::decode_replay(bytes, whole), "");

    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x10;
    std::string newer = bytes;
    newer[8] = 3; // the format number follows the eight-byte mark
    const Case cases[] = {
        {"cut", bytes.substr(0, bytes.size() * 2 / 3), "cut short"},
        {"changed", flipped, "check sum"},
        {"newer format", newer, "replay format 3"},
        {"not a replay", "{\"events\": []}", "not a replay file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        std::replace(name.begin(), name.end(), ' ', '-');
        const fs::path bad = dir / (name + ".zkreplay");
        std::ofstream(bad, std::ios::binary) << c.bytes;
        const Outcome r = run("sim --content " + kContent + " --replay " + bad.string());
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("replay refused"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }

    // Other content: one value changed in a copy of the game's content.
    const fs::path other = dir / "content";
    fs::copy(kContent, other, fs::copy_options::recursive);
    std::ofstream(other / "ai" / "difficulty.json", std::ios::app) << "\n";
    for (const char* verb : {"sim", "play"}) {
        SCOPED_TRACE(verb);
        const Outcome r = run(std::string(verb) + " --content " + other.string() + " --replay " + file.string() +
                          (std::string(verb) == "play" ? " --screenshot " + (dir / "x.png").string() : ""));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("content version " + zk::content_version(kContent)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("not played"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
}

} // namespace

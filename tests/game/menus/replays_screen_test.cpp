// The replays screen (zolvek_replays) over real replay files in the replays folder:
// battles recorded by the game (a won and a lost versus battle, an annihilation battle
// left unfinished), a file cut short and one recorded with other content. Each row shows
// date, map, mode, result and length, newest first; the cut file and the other
// version's are listed as refused with no Watch button; Watch asks for its file; every
// battle scene of the content has its mode and map in the list's table.

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/sim/replay.hpp"
#include "engine/ui/menu_navigation.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/menus/replay_list.hpp"
#include "support/run_command.hpp"
#include "support/test_files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

namespace fs = std::filesystem;
const std::string kContent = std::string(ZOLVEK_SOURCE_DIR) + "/content";

std::string date_of(int64_t t) { return zk::utc_time_text(t, "%Y-%m-%d %H:%M"); }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(ReplaysScreen, ListsRealReplaysWithMapModeResultAndDateAndShowsRefusedFilesAsRefused) {
    const fs::path dir = zk::test::fresh_dir("replays-screen");
    const fs::path folder = dir / "replays";
    fs::create_directories(folder);
    const fs::path script = dir / "script.json";
    // Each battle recorded by the game itself; the set actions end the versus battle at once.
    struct Battle {
        const char* file;
        const char* scene;
        const char* action;
        const char* content;
    };
    const fs::path other = dir / "content";
    fs::copy(kContent, other, fs::copy_options::recursive);
    std::ofstream(other / "ai" / "difficulty.json", std::ios::app) << "\n";
    const Battle battles[] = {
        {"won", "zolvek_duikang", R"(, {"frame": 30, "set": {"TeamBattle.red": 0}})", nullptr},
        {"lost", "zolvek_duikang", R"(, {"frame": 30, "set": {"TeamBattle.timeleft": 2}})", nullptr},
        {"unfinished", "Annihilation", "", nullptr},
        {"other-version", "zolvek_duikang", "", "other"},
    };
    for (const Battle& b : battles) {
        std::ofstream(script) << R"({"events": [{"frame": 1, "autopilot": true})" << b.action << "]}";
        const auto r = zk::test::run_command(
            std::string(ZOLVEK_BINARY) + " sim --content " + (b.content ? other.string() : kContent) + " --scene " +
            b.scene + " --seconds 8 --script " + script.string() + " --record " +
            (folder / (std::string(b.file) + ".zkreplay")).string() + " 2>/dev/null");
        ASSERT_EQ(r.code, 0) << b.file << ": " << r.output;
    }
    const std::string whole = zk::test::read_bytes(folder / "unfinished.zkreplay");
    std::ofstream(folder / "cut.zkreplay", std::ios::binary) << whole.substr(0, whole.size() / 2);
    // Written one a minute apart, in this order (the list is newest first).
    const char* order[] = {"won", "lost", "unfinished", "cut", "other-version"};
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 5; ++i)
        fs::last_write_time(folder / (std::string(order[i]) + ".zkreplay"), now - std::chrono::minutes(10 - i));

    // The game's replays folder sits beside its profile.
    setenv("ZOLVEK_PROFILE", (dir / "profile.sqlite").c_str(), 1);
    ASSERT_EQ(zk::default_replay_dir(), folder);
    zk::set_console_log(false);
    LocalizationManager::ResetSingleton();
    zk::Engine engine(zk::EngineConfig{kContent, 1, true});
    ASSERT_FALSE(engine.load_scene_now("zolvek_replays"));
    engine.tick(1.0f / 60);
    auto* list = engine.find_object_of_type<ReplayList>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Rows.size(), 5u);
    ASSERT_EQ(list->Refused.size(), 5u);

    struct Row {
        const char* file;
        const char* map;
        const char* mode;
        const char* result; // nullptr: refused
    };
    const Row rows[] = {
        {"other-version", "Battlefield", "versus", nullptr},
        {"cut", nullptr, nullptr, nullptr},
        {"unfinished", "Battlefield", "annihilation", "not finished"},
        {"lost", "Battlefield", "versus", "defeat"},
        {"won", "Battlefield", "versus", "victory"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& want = rows[i];
        SCOPED_TRACE(want.file);
        const std::string& row = list->Rows[i];
        EXPECT_EQ(fs::path(list->Files[i]).filename(), std::string(want.file) + ".zkreplay");
        zk::Replay r;
        if (want.map) {
            ASSERT_EQ(zk::load_replay(list->Files[i], r, true), "");
            EXPECT_TRUE(has(row, date_of(r.date))) << row;
            EXPECT_TRUE(has(row, std::string("   ") + want.map + "   " + want.mode + "   ")) << row;
            const int s = static_cast<int>(r.seconds);
            char length[16];
            std::snprintf(length, sizeof length, "%d:%02d", s / 60, s % 60);
            EXPECT_TRUE(has(row, length)) << row;
        }
        if (want.result) {
            EXPECT_TRUE(has(row, want.result)) << row;
            EXPECT_EQ(list->Refused[i], "");
            EXPECT_TRUE(engine.subsystem<zk::UiSystem>().gui_label_drawn("Watch " + std::to_string(i + 1)));
        } else {
            EXPECT_TRUE(has(row, want.map ? "other version: cannot be played" : "cannot be read")) << row;
            EXPECT_TRUE(has(list->Refused[i], want.map ? "content version" : "cut short")) << list->Refused[i];
            EXPECT_FALSE(engine.subsystem<zk::UiSystem>().gui_label_drawn("Watch " + std::to_string(i + 1)));
        }
    }
    // A battle that ended at once is a few frames long; the unfinished one ran 8 s.
    EXPECT_TRUE(has(list->Rows[2], "0:08")) << list->Rows[2];

    // Watch asks the window for that file.
    zk::take_requested_replay();
    engine.subsystem<zk::UiSystem>().script_gui_click("Watch 4");
    engine.tick(1.0f / 60);
    engine.tick(1.0f / 60);
    EXPECT_EQ(list->Watching, list->Files[3]);
    EXPECT_EQ(zk::take_requested_replay(), fs::path(list->Files[3]));

    // The keys and the pad reach the same buttons: the first key selects the first Watch
    // button (the two refused rows have none), the arrows go between rows, Return and pad A
    // watch, Escape goes back to the menu.
    auto* nav = engine.find("ReplayList")->get_component<zk::MenuNavigation>();
    ASSERT_NE(nav, nullptr);
    auto key = [&](const char* k) {
        engine.input.set_key(k, true);
        engine.tick(1.0f / 60);
        engine.input.set_key(k, false);
        engine.tick(1.0f / 60);
    };
    key("DownArrow");
    EXPECT_EQ(nav->gui_selected, "Watch 3");
    key("DownArrow");
    EXPECT_EQ(nav->gui_selected, "Watch 4");
    key("Return");
    EXPECT_EQ(zk::take_requested_replay(), fs::path(list->Files[3]));
    key("GamepadDPadDown");
    EXPECT_EQ(nav->gui_selected, "Watch 5");
    key("GamepadA");
    EXPECT_EQ(zk::take_requested_replay(), fs::path(list->Files[4]));
    key("Tab");
    EXPECT_EQ(nav->gui_selected, "Back");
    key("Tab");
    EXPECT_EQ(nav->gui_selected, "Watch 3") << "Tab wraps round";
    key("Escape");
    EXPECT_EQ(engine.scene_name(), "zolvek_menu");
    LocalizationManager::ResetSingleton();
    fs::remove_all(dir);
}

TEST(ReplaysScreen, EveryBattleSceneHasItsModeAndMapInTheList) {
    // The recorder records every scene its rules call a battle; each needs its line in
    // content/replays/battles.json, or the list shows it as "battle" on the scene's name.
    zk::set_console_log(false);
    const auto table = nlohmann::json::parse(zk::test::read_bytes(kContent + "/replays/battles.json"))["battles"];
    const zk::ReplayBattleRules& rules = zk::replay_battle_rules();
    ASSERT_TRUE(rules.is_battle && rules.describe);
    zk::Engine engine(zk::EngineConfig{kContent, 1, true});
    std::vector<std::string> battles;
    const zk::Content content(kContent);
    for (const auto& scene : content.scenes()) {
        ASSERT_FALSE(engine.load_scene_now(scene.name)) << scene.name;
        if (!rules.is_battle(engine)) {
            EXPECT_FALSE(table.contains(scene.name)) << scene.name << " is listed but not recorded";
            continue;
        }
        battles.push_back(scene.name);
        EXPECT_TRUE(table.contains(scene.name)) << scene.name << " has no line in replays/battles.json";
        EXPECT_NE(rules.describe(engine, scene.name).first, "battle") << scene.name;
    }
    // The versus battle, the story battles and the maps at least.
    EXPECT_GE(battles.size(), 10u);
    EXPECT_NE(std::find(battles.begin(), battles.end(), "zolvek_duikang"), battles.end());
}

// The scene chain around the battles in the shipped scenes: the logo splash, the main
// menu's mode panel with its entry fee and free entries, the map buttons, the loading
// screens, and the whole run through the harness binary, once by clicks on named
// widgets and once by keyboard only.

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/store/profile_store.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/menu_navigation.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/menus/map_buttons.hpp"
#include "game/menus/mode_buttons.hpp"
#include "game/platform/device_report.hpp"
#include "game/profile/choujiang.hpp"
#include "game/profile/profile_keys.hpp"
#include "game/profile/zong_ms.hpp"
#include "support/temp_content.hpp"

#include <nlohmann/json.hpp>

#include "support/run_command.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <fstream>

namespace {

constexpr float kDt = 1.0f / 120.0f;

struct Game {
    std::unique_ptr<zk::Engine> engine;
    std::vector<std::string> loads;
    explicit Game(const std::string& scene, const std::filesystem::path& content = ZOLVEK_SOURCE_DIR "/content") {
        zk::set_console_log(false);
        LocalizationManager::ResetSingleton();
        engine = std::make_unique<zk::Engine>(zk::EngineConfig{content, 1, true});
        engine->on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Scene) loads.push_back(e.text);
        };
        auto error = engine->load_scene_now(scene);
        EXPECT_FALSE(error) << error->text();
        loads.clear();
    }
    ~Game() { LocalizationManager::ResetSingleton(); }
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt) engine->tick(kDt);
    }
    zk::UiSystem& ui() { return engine->subsystem<zk::UiSystem>(); }
    /// The scene started again on a cleared profile holding this money and these free
    /// entries (the menu reads the totals when it starts).
    void restart_on_profile(int money, int free_entries) {
        profile().clear();
        profile().set_all({{ProfileKey::Money, money}, {ProfileKey::jiangli, free_entries}});
        ASSERT_FALSE(engine->load_scene_now(engine->scene_name()));
        loads.clear();
        run(kDt);
    }
    /// A key pressed for one frame and released in the next.
    void key(const char* name) {
        engine->input.set_key(name, true);
        run(kDt);
        engine->input.set_key(name, false);
        run(kDt);
    }
    void click(const std::string& path) {
        ASSERT_EQ(ui().script_click(path), "");
        run(kDt);
    }
    bool shown(const std::string& path) const {
        const zk::GameObject* go = engine->find(path);
        return go && go->active_in_hierarchy();
    }
    std::string text(const std::string& path) const {
        const zk::GameObject* go = engine->find(path);
        const auto* t = go ? go->get_component<zk::Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }
};

} // namespace

TEST(SceneFlow, TheLogoShowsForTimeCotrlThenTheScreenStaysEmptyAsLongBeforeTheMenu) {
    Game g("logo");
    g.run(0.1f);
    EXPECT_TRUE(g.shown("Canvas/Logo"));
    g.run(1.45f);
    EXPECT_FALSE(g.shown("Canvas/Logo")) << "hidden after TimeCotrl = 1.5 s";
    EXPECT_TRUE(g.loads.empty());
    g.run(1.4f);
    EXPECT_TRUE(g.loads.empty()) << "2.95 s: still the splash";
    g.run(0.1f);
    EXPECT_EQ(g.loads, std::vector<std::string>{"zolvek_menu"}) << "3 s after the splash started";
}

TEST(SceneFlow, ModeButtonsChargeTheFeeOrAFreeEntryAndOpenTheirLoadingScreen) {
    struct Case {
        const char* button;
        int money, free_entries;
        const char* loading;
        int money_after, free_after;
        bool saved;
        /// The panel's entry line, as the player reads it before choosing.
        const char* line;
    };
    const char* kFee = "Entry fee: 200 money    Free entries: 0";
    const Case cases[] = {
        {"Canvas/Mode/VersusButton", 150, 0, "loadwave_duikang", -50, 0, true, kFee},
        // At or below 0: free, nothing saved.
        {"Canvas/Mode/VersusButton", -50, 0, "loadwave_duikang", -50, 0, false,
         "Money at 0 or below: this battle is free    Free entries: 0"},
        {"Canvas/Mode/VersusButton", 0, 0, "loadwave_duikang", 0, 0, false,
         "Money at 0 or below: this battle is free    Free entries: 0"},
        // The ticket leaves the money alone.
        {"Canvas/Mode/StoryButton", 500, 2, "loadwave_juqing", 500, 1, true,
         "Free entries: 2 (this battle uses one, no money taken)"},
        {"Canvas/Mode/Versus2Button", 900, 0, "loadwave_duikang2", 700, 0, true, kFee},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + std::string(" money ") + std::to_string(c.money));
        Game g("zolvek_menu");
        ASSERT_NO_FATAL_FAILURE(g.restart_on_profile(c.money, c.free_entries));
        MobileCtrl::MobilePeizhi = true;
        g.click("Canvas/Battles");
        ASSERT_TRUE(g.shown("Canvas/Mode"));
        EXPECT_EQ(g.text("Canvas/Mode/Fee"), c.line);
        // A battle this build does not have is refused before anything is charged.
        const auto* mode = g.engine->find(c.button)->get_component<ModeButton>();
        if (!g.engine->content().find_scene(mode->BattleScene())) {
            g.click(c.button);
            EXPECT_TRUE(g.loads.empty());
            EXPECT_EQ(g.text("Canvas/Mode/Message"), std::string("Not in this version yet: ") + mode->BattleScene());
            EXPECT_EQ(profile().get(ProfileKey::Money), c.money);
            continue;
        }
        // The entry is charged from the store; with no free entries held their key may go:
        // a save writes it back (as 0), no save leaves it absent.
        if (c.free_entries == 0) profile().remove(ProfileKey::jiangli);
        g.click(c.button);
        EXPECT_EQ(g.loads, std::vector<std::string>{c.loading});
        EXPECT_EQ(zongMS::zongmoney, c.money_after);
        EXPECT_EQ(choujiang::jiangli, c.free_after);
        EXPECT_EQ(profile().has(ProfileKey::jiangli), c.saved);
        EXPECT_EQ(profile().get(ProfileKey::Money), c.money_after);
        EXPECT_EQ(profile().get(ProfileKey::jiangli), c.free_after);
    }
    MobileCtrl::MobilePeizhi = false;
}

// The money and free entries change in the profile file after the menu read them (another
// game on the same profile, or a screen writing the store behind the mirrors): the entry
// is charged from the file as it stands, and a change made meanwhile is not written over.
TEST(SceneFlow, ModeButtonsChargeWhatTheProfileFileHoldsNotAStaleMirror) {
    struct Case {
        const char* what;
        int money, free_entries;               // stored when the menu starts
        int file_money, file_free_entries;     // written to the file by another writer afterwards
        int money_after, free_after;
    };
    const Case cases[] = {
        {"money spent elsewhere", 1000, 0, 300, 0, 100, 0},
        {"money earned elsewhere while the menu thought 0", 0, 0, 500, 0, 300, 0},
        {"money gone to 0 elsewhere: free, nothing charged", 800, 0, 0, 0, 0, 0},
        {"a free entry used, money changed elsewhere", 50, 2, 700, 1, 700, 0},
        {"the last free entry used elsewhere: paid with money", 900, 1, 900, 0, 700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g("zolvek_menu");
        ASSERT_NO_FATAL_FAILURE(g.restart_on_profile(c.money, c.free_entries));
        ASSERT_EQ(zongMS::zongmoney, c.money) << "the menu read the file when it started";
        {
            zk::ProfileStore other(profile().file());
            ASSERT_TRUE(other.is_open()) << other.error();
            ASSERT_TRUE(other.set_all({{"Money", c.file_money}, {"jiangli", c.file_free_entries}}));
        }
        MobileCtrl::MobilePeizhi = true;
        g.click("Canvas/Battles");
        g.click("Canvas/Mode/VersusButton");
        EXPECT_EQ(g.loads, std::vector<std::string>{"loadwave_duikang"});
        EXPECT_EQ(zk::ProfileStore(profile().file()).get("Money"), c.money_after);
        EXPECT_EQ(zk::ProfileStore(profile().file()).get("jiangli"), c.free_after);
        EXPECT_EQ(zongMS::zongmoney, c.money_after);
        EXPECT_EQ(choujiang::jiangli, c.free_after);
    }
    MobileCtrl::MobilePeizhi = false;
}

TEST(SceneFlow, TheBattleEntryButtonTogglesTheModePanelAndItsCloseButtonToo) {
    Game g("zolvek_menu");
    g.run(kDt);
    MobileCtrl::MobilePeizhi = true;
    g.click("Canvas/Battles");
    EXPECT_TRUE(g.shown("Canvas/Mode"));
    g.click("Canvas/Battles");
    EXPECT_FALSE(g.shown("Canvas/Mode")) << "the second click hides it";
    g.click("Canvas/Battles");
    g.click("Canvas/Mode/CloseButton");
    EXPECT_FALSE(g.shown("Canvas/Mode"));
    g.click("Canvas/Battles");
    EXPECT_TRUE(g.shown("Canvas/Mode")) << "the close button kept the toggle in step";
    MobileCtrl::MobilePeizhi = false;
}

// Escape closes the open panel (the mode or the map panel); only on the menu itself does it
// quit the game.
TEST(SceneFlow, EscapeClosesAnOpenPanelAndQuitsOnlyFromTheMenuItself) {
    Game g("zolvek_menu");
    g.run(kDt);
    MobileCtrl::MobilePeizhi = true;
    auto escape = [&g] {
        g.engine->input.set_key("Escape", true);
        g.run(kDt);
        g.engine->input.set_key("Escape", false);
        g.run(kDt);
    };
    for (const char* opener : {"Canvas/Battles", "Canvas/MapsButton"}) {
        SCOPED_TRACE(opener);
        g.click(opener);
        const char* panel = std::string(opener) == "Canvas/Battles" ? "Canvas/Mode" : "Canvas/MapPanel";
        ASSERT_TRUE(g.shown(panel));
        escape();
        EXPECT_FALSE(g.shown(panel));
        EXPECT_FALSE(g.engine->quit_requested()) << "Escape was the panel's";
    }
    g.click("Canvas/Battles");
    escape();
    g.click("Canvas/Battles");
    EXPECT_TRUE(g.shown("Canvas/Mode")) << "closing by Escape kept the battle-entry toggle in step";
    escape();
    escape();
    EXPECT_TRUE(g.engine->quit_requested()) << "with no panel open, Escape quits";
    MobileCtrl::MobilePeizhi = false;
}

TEST(SceneFlow, MapButtonsShowTheLoadingOverlayOrSayTheMapIsMissing) {
    // Every map button of the menu: a map in the build opens behind the overlay; one that
    // is not is named in the panel's message line and the menu stays as it was.
    Game probe("zolvek_menu");
    std::vector<std::string> buttons;
    probe.run(kDt);
    probe.click("Canvas/MapsButton");
    for (const MapButton* b : probe.engine->find_objects_of_type<MapButton>()) buttons.push_back(b->game_object().path());
    ASSERT_EQ(buttons.size(), 7u);
    for (const std::string& path : buttons) {
        SCOPED_TRACE(path);
        Game g("zolvek_menu");
        g.run(kDt);
        g.click("Canvas/MapsButton");
        ASSERT_TRUE(g.shown("Canvas/MapPanel"));
        const auto* button = g.engine->find(path)->get_component<MapButton>();
        const std::string scene = button->MapScene();
        g.click(path);
        if (g.engine->content().find_scene(scene)) {
            EXPECT_EQ(g.loads, std::vector<std::string>{scene});
        } else {
            EXPECT_TRUE(g.loads.empty());
            EXPECT_FALSE(g.shown("Canvas/LoadingOverlay"));
            EXPECT_EQ(g.text("Canvas/MapPanel/Message"), "Not in this version yet: " + scene);
        }
    }
}

TEST(SceneFlow, LoadingScreensDrainTheirBarThenOpenTheBattleOrGoBackWhenItIsMissing) {
    struct Case {
        const char* scene;
        const char* battle;
    };
    for (const Case& c : {Case{"loadwave_duikang", "zolvek_duikang"}, Case{"loadwave_juqing", "zolvek"},
                          Case{"loadwave_duikang2", "AF_shamo"}}) {
        SCOPED_TRACE(c.scene);
        Game g(c.scene);
        auto* bar = g.engine->find("Canvas/Bar")->get_component<zk::Image>();
        g.run(1.5f);
        EXPECT_NEAR(bar->fill_amount, 0.5f, 0.01f) << "half drained after half of the 3 s";
        EXPECT_TRUE(g.loads.empty());
        g.run(1.6f);
        const bool present = g.engine->content().find_scene(c.battle) != nullptr;
        EXPECT_EQ(g.loads, std::vector<std::string>{present ? c.battle : "zolvek_menu"});
    }
}

TEST(SceneFlow, ArrowKeysAndThePadMoveTheSelectionToTheNearestButtonAndReturnClicksIt) {
    Game g("zolvek_menu");
    g.run(kDt);
    auto* nav = g.engine->find("MenuHandlers")->get_component<zk::MenuNavigation>();
    auto key = [&](const char* k) {
        g.engine->input.set_key(k, true);
        g.engine->input.set_key(k, false);
        g.run(2 * kDt); // down in the first frame, up in the second

    };
    auto selected = [&] { return nav->selected ? nav->selected->game_object().path() : std::string("none"); };
    EXPECT_EQ(selected(), "none") << "nothing is selected before a key";
    key("RightArrow");
    EXPECT_EQ(selected(), "Canvas/Battles") << "the first key shows the selection";
    EXPECT_TRUE(nav->selected->nav_selected);
    key("RightArrow");
    EXPECT_EQ(selected(), "Canvas/MapsButton");
    key("RightArrow");
    key("RightArrow");
    EXPECT_EQ(selected(), "Canvas/QuitButton");
    key("LeftArrow");
    key("LeftArrow");
    EXPECT_EQ(selected(), "Canvas/MapsButton");
    key("Return");
    EXPECT_TRUE(g.shown("Canvas/MapPanel"));
    // The panel opened on top takes the keys, its first map selected at once (the keys
    // are in use); the menu's own selection stays, undrawn, below it.
    auto* panel = g.engine->find("Canvas/MapPanel")->get_component<zk::MenuNavigation>();
    EXPECT_TRUE(panel->on_top());
    EXPECT_FALSE(nav->on_top());
    ASSERT_TRUE(panel->selected);
    EXPECT_EQ(panel->selected->game_object().name, "BuyudaoButton");
    EXPECT_TRUE(panel->selected->nav_selected);
    EXPECT_FALSE(nav->selected->nav_selected) << "one gold frame on screen, where the keys go";
    key("RightArrow");
    EXPECT_EQ(panel->selected->game_object().name, "ConglinButton");
    key("DownArrow");
    EXPECT_EQ(panel->selected->game_object().name, "CityButton");
    // Closing the panel gives the keys, and the frame, back to the menu's button.
    g.click("Canvas/MapPanel/CloseButton");
    g.run(kDt);
    EXPECT_TRUE(nav->on_top());
    EXPECT_EQ(selected(), "Canvas/MapsButton");
    EXPECT_TRUE(nav->selected->nav_selected);
    // The pad's d-pad and A button go the same way.
    MobileCtrl::MobilePeizhi = true;
    key("GamepadDPadLeft");
    EXPECT_EQ(selected(), "Canvas/Battles");
    key("GamepadA");
    EXPECT_TRUE(g.shown("Canvas/Mode"));
    auto* modes = g.engine->find("Canvas/Mode")->get_component<zk::MenuNavigation>();
    ASSERT_TRUE(modes->selected);
    EXPECT_EQ(modes->selected->game_object().name, "StoryButton");
    key("GamepadDPadDown");
    EXPECT_EQ(modes->selected->game_object().name, "VersusButton");
    MobileCtrl::MobilePeizhi = false;
}

namespace {

std::string run(const std::string& cmd) { return zk::test::run_command(cmd).output; }

/// Runs the harness binary from the logo with `events`; the report.
nlohmann::json run_chain(const nlohmann::json& events, int frames) {
    zk::test::TempContent dir;
    dir.write("script.json", nlohmann::json{{"events", events}}.dump());
    const std::string cmd = std::string(ZOLVEK_BINARY) + " sim --content '" ZOLVEK_SOURCE_DIR "/content' --scene logo" +
                            " --frames " + std::to_string(frames) + " --script '" + (dir.dir() / "script.json").string() +
                            "' --set Profile.Money=150 --set MobileCtrl.MobilePeizhi=true --dump Profile.Money" +
                            " --dump-every 60 2>&1";
    const std::string out = run(cmd);
    nlohmann::json report;
    EXPECT_NO_THROW(report = nlohmann::json::parse(out)) << out;
    return report;
}

std::vector<std::string> scenes_of(const nlohmann::json& report) {
    std::vector<std::string> scenes;
    for (const auto& e : report["events"]) {
        if (e.contains("scene")) scenes.push_back(e["scene"]);
        EXPECT_FALSE(e.contains("error")) << e.dump();
    }
    return scenes;
}

/// The money stored at each dump, without repeats.
std::vector<int> money_of(const nlohmann::json& report) {
    std::vector<int> money;
    for (const auto& d : report["dumps"]) {
        const int m = d["values"]["Profile.Money"];
        if (money.empty() || money.back() != m) money.push_back(m);
    }
    return money;
}

// The versus battle's clock runs out 2 s after the battle opens; the result screen's
// menu button leads back.
const std::vector<std::string> kChain = {"logo", "zolvek_menu", "loadwave_duikang", "zolvek_duikang"};

} // namespace

TEST(SceneFlowHarness, LogoMenuModeLoadingBattleResultAndBackByClicks) {
    const nlohmann::json events = nlohmann::json::array({
        {{"frame", 380}, {"click", "Canvas/Battles"}},
        {{"frame", 382}, {"click", "Canvas/Mode/VersusButton"}},
        {{"frame", 760}, {"set", {{"TeamBattle.timeleft", 2}}}},
        {{"frame", 1200}, {"click", "Canvas/Panel/MenuButton"}},
    });
    const nlohmann::json report = run_chain(events, 1260);
    std::vector<std::string> scenes = scenes_of(report);
    ASSERT_GE(scenes.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + 4), kChain);
    EXPECT_TRUE(scenes[4] == "Gameover" || scenes[4] == "gameover_shibai") << scenes[4];
    EXPECT_EQ(scenes[5], "zolvek_menu");
    EXPECT_EQ(scenes.size(), 6u);
    // 150 before the fee, -50 after it, and nothing charged again on the way.
    const std::vector<int> money = money_of(report);
    ASSERT_GE(money.size(), 2u);
    EXPECT_EQ(money[0], 150);
    EXPECT_EQ(money[1], -50);
}

TEST(SceneFlowHarness, TheSameByKeyboardOnly) {
    auto tap = [](int frame, const char* key) {
        return nlohmann::json{{"frame", frame}, {"keys_down", {key}}, {"keys_up", {key}}};
    };
    const nlohmann::json events = nlohmann::json::array({
        tap(380, "DownArrow"), // shows the selection: the battle-entry button
        tap(382, "Return"),    // opens the mode panel, whose own navigation takes the keys
                               // with its first button, the story battle, selected
        tap(386, "DownArrow"), // the versus battle
        tap(388, "Return"),
        {{"frame", 760}, {"set", {{"TeamBattle.timeleft", 2}}}},
        tap(1200, "Tab"),      // the result screen: its menu button first
        tap(1202, "Return"),
    });
    const nlohmann::json report = run_chain(events, 1260);
    std::vector<std::string> scenes = scenes_of(report);
    ASSERT_GE(scenes.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + 4), kChain);
    EXPECT_TRUE(scenes[4] == "Gameover" || scenes[4] == "gameover_shibai") << scenes[4];
    EXPECT_EQ(scenes[5], "zolvek_menu");
    const std::vector<int> money = money_of(report);
    ASSERT_GE(money.size(), 2u);
    EXPECT_EQ(money[1], -50);
}

// The pause menu covers the battle: the gun's lock marks and crosshair, drawn over the
// picture while it runs, are not drawn over the menu.
TEST(SceneFlow, ThePauseMenuHasNoLockMarksOrCrosshairDrawnOverIt) {
    Game g("zolvek_duikang");
    auto drawn_by_guns = [&g] {
        int n = 0;
        for (const auto& call : g.ui().gui_draw_list().calls)
            n += call.source.find("/WeaponLauncher") != std::string::npos;
        return n;
    };
    g.run(1.0f);
    ASSERT_GT(drawn_by_guns(), 0) << "the battle draws the crosshair and the red tanks' marks";
    g.engine->input.set_key("Escape", true);
    g.run(kDt);
    g.engine->input.set_key("Escape", false);
    g.run(0.1f);
    ASSERT_TRUE(g.shown("Canvas/GameMenu")) << "paused";
    EXPECT_EQ(drawn_by_guns(), 0);
}

namespace {
/// The frame the drawing pass drew round the immediate-mode button keyboard navigation
/// selected: true when its four edges enclose `label`'s button, and no other frame is drawn.
bool framed(zk::UiSystem& ui, const std::string& label) {
    const zk::DrawList& list = ui.gui_draw_list();
    const zk::DrawCall* button = nullptr;
    std::vector<const zk::DrawCall*> edges;
    for (const zk::DrawCall& c : list.calls) {
        if (c.kind == zk::DrawKind::Button && c.text == label && !button) button = &c;
        if (c.source.ends_with("#selected")) edges.push_back(&c);
    }
    if (!button || edges.size() != 4) return false;
    const zk::Rect r = button->rect;
    for (const zk::DrawCall* e : edges)
        if (e->rect.x < r.x - 4 || e->rect.y < r.y - 4 || e->rect.x + e->rect.width > r.x + r.width + 4 ||
            e->rect.y + e->rect.height > r.y + r.height + 4)
            return false;
    return true;
}
} // namespace

// The difficulty screen is drawn by the immediate-mode pass; its buttons answer the same
// keys as the scene-built menus: arrows and the d-pad to the nearest button, Tab through
// them, Return or pad A to press, Escape back to the settings.
TEST(SceneFlow, TheDifficultyScreenAnswersTheArrowsTabThePadReturnAndEscape) {
    Game g("zolvek_difficulty");
    profile().clear();
    ASSERT_FALSE(g.engine->load_scene_now("zolvek_difficulty")); // read the cleared profile
    g.run(kDt);
    auto* nav = g.engine->find("DifficultyScreen")->get_component<zk::MenuNavigation>();
    ASSERT_NE(nav, nullptr);
    auto key = [&](const char* k) { g.key(k); };
    EXPECT_EQ(nav->gui_selected, "") << "nothing is selected before a key";
    EXPECT_FALSE(framed(g.ui(), "Easy"));
    key("Tab");
    EXPECT_EQ(nav->gui_selected, "Easy") << "the first key shows the first button";
    EXPECT_TRUE(framed(g.ui(), "Easy"));
    struct Step {
        const char* key;
        const char* selected;
        int level;                 // stored AIDifficulty after it (0 normal, 1 easy, 2 hard, 3 custom)
        int scatter = 100;         // AICustom_FiringSpread, per cent (100: never stored)
        int range = 100;           // AICustom_FireDistance
    };
    const Step steps[] = {
        {"RightArrow", "Normal", 0},
        {"RightArrow", "Hard", 0},
        {"Return", "Hard", 2},
        {"DownArrow", "Scatter -", 2},
        {"RightArrow", "Scatter +", 2},
        {"Return", "Scatter +", 3, 125},
        {"GamepadDPadDown", "Range +", 3, 125},
        {"GamepadA", "Range +", 3, 125, 125},
        {"LeftArrow", "Range -", 3, 125, 125},
        {"Return", "Range -", 3, 125, 100},
        {"Tab", "Range +", 3, 125, 100},
        {"DownArrow", "Pause +", 3, 125, 100},
        {"UpArrow", "Range +", 3, 125, 100},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.key) + " to " + s.selected);
        key(s.key);
        EXPECT_EQ(nav->gui_selected, s.selected);
        EXPECT_TRUE(framed(g.ui(), s.selected));
        EXPECT_EQ(profile().get("AIDifficulty"), s.level);
        EXPECT_EQ(profile().has("AICustom_FiringSpread") ? profile().get("AICustom_FiringSpread") : 100, s.scatter);
        EXPECT_EQ(profile().has("AICustom_FireDistance") ? profile().get("AICustom_FireDistance") : 100, s.range);
    }
    // Shift+Tab goes back through reading order; from the first button it wraps to the last.
    g.engine->input.set_key("LeftShift", true);
    for (int i = 0; i < 40 && nav->gui_selected != "Easy"; ++i) key("Tab");
    EXPECT_EQ(nav->gui_selected, "Easy");
    key("Tab");
    EXPECT_EQ(nav->gui_selected, "Back");
    g.engine->input.set_key("LeftShift", false);
    g.loads.clear();
    key("Escape");
    EXPECT_EQ(g.loads, std::vector<std::string>{"zolvek_settings"});
    profile().clear();
}

// The profile screens, the settings and the gallery: Tab reaches every button (their Back
// button among them) and Return presses it; Escape goes back as that button does. On the
// archive, Escape first closes the reset question (nothing is reset), then goes back.
TEST(SceneFlow, TheProfileScreensSettingsAndGalleryAnswerTheKeysAndEscapeGoesBack) {
    struct Case {
        const char* scene;
        const char* navigator;
        const char* back;
        const char* back_to;
    };
    const Case cases[] = {
        {"zolvek_totals", "Canvas", "Canvas/Panel/MenuButton", "zolvek_menu"},
        {"zolvek_archive", "Canvas", "Canvas/Panel/BackButton", "zolvek_totals"},
        {"zolvek_lottery", "Canvas", "Canvas/Panel/BackButton", "zolvek_totals"},
        {"zolvek_garage", "Canvas", "Canvas/BackButton", "zolvek_totals"},
        {"zolvek_gallery", "Canvas", "Canvas/MenuButton", "zolvek_menu"},
        {"zolvek_settings", "Canvas", "Canvas/BackButton", "zolvek_menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Game g(c.scene);
        g.run(kDt);
        auto* nav = g.engine->find(c.navigator)->get_component<zk::MenuNavigation>();
        ASSERT_NE(nav, nullptr);
        auto key = [&](const char* k) { g.key(k); };
        auto selected = [&] { return nav->selected ? nav->selected->game_object().path() : std::string("none"); };
        const size_t buttons = nav->buttons().size();
        ASSERT_GE(buttons, 2u);
        std::set<std::string> seen;
        for (size_t i = 0; i < buttons; ++i) {
            key("Tab");
            seen.insert(selected());
            EXPECT_TRUE(nav->selected && nav->selected->nav_selected);
        }
        EXPECT_EQ(seen.size(), buttons) << "Tab went through every button once";
        for (size_t i = 0; i < buttons && selected() != c.back; ++i) key("Tab");
        ASSERT_EQ(selected(), c.back);
        key("Return");
        EXPECT_EQ(g.loads, std::vector<std::string>{c.back_to}) << "Return pressed the Back button";

        ASSERT_FALSE(g.engine->load_scene_now(c.scene));
        g.loads.clear();
        g.run(kDt);
        if (std::string(c.scene) == "zolvek_archive") {
            profile().set(ProfileKey::Money, 70);
            nav = g.engine->find(c.navigator)->get_component<zk::MenuNavigation>();
            for (size_t i = 0; i < buttons + 1 && selected() != "Canvas/Panel/ResetButton"; ++i) key("Tab");
            ASSERT_EQ(selected(), "Canvas/Panel/ResetButton");
            key("Return");
            ASSERT_TRUE(g.shown("Canvas/Confirm"));
            auto* confirm = g.engine->find("Canvas/Confirm")->get_component<zk::MenuNavigation>();
            ASSERT_TRUE(confirm->selected);
            EXPECT_EQ(confirm->selected->game_object().path(), "Canvas/Confirm/Box/NoButton") << "the safe answer first";
            key("Escape");
            EXPECT_FALSE(g.shown("Canvas/Confirm"));
            EXPECT_TRUE(g.loads.empty()) << "the Escape that closed the question goes no further";
            EXPECT_EQ(profile().get(ProfileKey::Money), 70) << "nothing reset";
        }
        key("Escape");
        EXPECT_EQ(g.loads, std::vector<std::string>{c.back_to}) << "Escape goes back";
    }
    // The release of an Escape pressed before the screen came (the replay viewer leaves on
    // the press, back to the replays list) is not taken as the screen's own.
    Game g("zolvek_replays");
    g.engine->input.set_key("Escape", true);
    g.run(kDt);
    ASSERT_FALSE(g.engine->load_scene_now("zolvek_lottery"));
    g.loads.clear();
    g.run(kDt);
    g.engine->input.set_key("Escape", false);
    g.run(2 * kDt);
    EXPECT_TRUE(g.loads.empty());
}

// The legacy menu mixes a widget Back button with the two buttons its immediate-mode pass
// draws; the keys reach all three, and Return on one of the pass's buttons presses it.
TEST(SceneFlow, TheLegacyMenusDrawnButtonsAndItsBackButtonAreAllReachedByTheKeys) {
    Game g("zolvek_legacy");
    g.run(kDt);
    auto* nav = g.engine->find("Canvas")->get_component<zk::MenuNavigation>();
    ASSERT_NE(nav, nullptr);
    auto key = [&](const char* k) { g.key(k); };
    auto selected = [&] { return nav->selected ? nav->selected->game_object().path() : nav->gui_selected; };
    key("Tab");
    EXPECT_EQ(selected(), "Canvas/BackButton") << "its first button";
    std::set<std::string> seen{selected()};
    for (int i = 0; i < 2; ++i) {
        key("Tab");
        seen.insert(selected());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Canvas/BackButton", "经典", "侵袭"}));
    for (int i = 0; i < 3 && selected() != "经典"; ++i) key("Tab");
    EXPECT_TRUE(framed(g.ui(), "经典"));
    EXPECT_FALSE(g.engine->find("Canvas/BackButton")->get_component<zk::Button>()->nav_selected) << "one frame";
    key("DownArrow");
    EXPECT_EQ(selected(), "侵袭");
    key("UpArrow");
    EXPECT_EQ(selected(), "经典");
    key("Return");
    EXPECT_EQ(g.loads, std::vector<std::string>{"Classic"});
    ASSERT_FALSE(g.engine->load_scene_now("zolvek_legacy"));
    g.loads.clear();
    g.run(kDt);
    key("Escape");
    EXPECT_EQ(g.loads, std::vector<std::string>{"zolvek_menu"});
}

/*
 * Builds a small battle from code in an engine whose two scenes are empty, and checks how the
 * manager, the HUD, the player controller and the adverts act together at start, during the
 * countdown, when paused and after the tank is lost. Every fixture test calls build, which wires
 * the objects and runs one frame, then drives the battle with keys, field changes and ticks.
 * Results are read from texts, active flags and the time scale, or from the scene loads and log
 * lines collected through the engine's event callback. Scores and advert settings are static, so
 * they outlive a test and are set again before each one. The last test calls the ammunition
 * formatter directly, without an engine.
 */
#include "engine/core/engine.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/game_manager.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"
#include "game/battle/tank_hud.hpp"
#include "game/online/ad_sdk.hpp"
#include "game/online/admob_manager.hpp"
#include "game/weapons/mouse_lock.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// 120 ticks make one second of game time at time scale 1; the loop counts below rely on this.
constexpr float kDt = 1.0f / 120;

/// A battle: manager, HUD with its menu and texts, a player controller holding a
/// player tank, the interface and map objects, and the advertising manager.
class Battle : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        content.write("scenes/scenes.json",
                      R"({"scenes": [{"name": "Battle", "file": "battle.json"},
                                                            {"name": "GameOver", "file": "gameover.json"}]})");
        content.write("scenes/battle.json", R"({"objects": []})");
        content.write("scenes/gameover.json", R"({"objects": []})");
        // Half a second keeps the advert unloaded for the first frames of a battle and has it
        // ready after a second of ticks, and tests use both states.
        adsdk::Settings::LoadDelay = 0.5f;
        adsdk::Settings::FailLoads = false;
        adsdk::Settings::Provider = "test";
        engine = std::make_unique<zk::Engine>(zk::EngineConfig{content.dir()});
        ASSERT_FALSE(engine->load_scene_now("Battle"));
        // Attached after "Battle" has loaded, so `scenes` holds only loads that happen during the
        // test itself.
        engine->on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Scene)
                scenes.push_back({e.text, engine->time.time});
            if (e.kind == zk::EngineEvent::Kind::Log) logs.push_back(e.text);
        };
        // Values other than zero, so that the zeroing at the battle's start can be seen.
        TankGame::PlayerScore = 12;
        TankGame::Money = 34;
    }
    // Runs before the fixture's members are destroyed, so the engine still exists while the static
    // advert is closed and released.
    void TearDown() override {
        adsdk::close_showing();
        AdmobManager::ad.reset();
        adsdk::Settings::Provider = "none";
    }

    /// Builds the battle; `with_count` gives the manager its countdown text.
    void build(bool with_count, int time_left = 10) {
        auto& e = *engine;
        auto& ads = e.create_object("Ads");
        ads.add_component<AdmobManager>();
        interface = &e.create_object("UI");
        map = &e.create_object("Map");
        menu = &e.create_object("GameMenu");
        auto& hud_go = e.create_object("HUD");
        hud = &hud_go.add_component<TankHUD>();
        hud->GameMenu = menu;
        for (auto* text : {&hp, &ammo, &score, &money}) {
            auto& go = e.create_object("Text");
            *text = &go.add_component<zk::Text>();
        }
        hud->HPText = hp;
        hud->AmmoText = ammo;
        hud->ScoreText = score;
        hud->MoneyText = money;
        auto& tank_go = e.create_object("PlayerTank");
        auto& weapons = e.create_object("Weapons");
        weapons.transform().set_parent(&tank_go.transform(), false);
        launcher = &weapons.add_component<WeaponLauncher>();
        weapons.add_component<WeaponController>().WeaponLauncher = launcher;
        tank = &tank_go.add_component<Tank>();
        tank_go.add_component<TankPlayer>().IsMine = true;
        auto& cam = e.create_object("Camera");
        controller = &cam.add_component<TankController>();
        auto& manager_go = e.create_object("GameManager");
        manager = &manager_go.add_component<GameManager>();
        // The fields are filled in before the first tick, because the manager acts on them in that
        // frame. Its TankControl and HUD are left unset on purpose: it has to find those itself.
        manager->timeLeft = time_left;
        manager->UI = interface;
        manager->map = map;
        if (with_count) {
            countdown = &e.create_object("Countdown").add_component<zk::Text>();
            manager->textField = &countdown->game_object();
            // Kept across the load of "GameOver", so a test can still read what it showed.
            e.keep_across_loads(countdown->game_object());
        }
        // This frame runs the start code. When build returns, the counters are zeroed, the first
        // number is shown, and a negative countdown has already loaded "GameOver".
        e.tick(kDt);
    }
    // Holds the key for one frame and releases it for another, so pressing the same key again
    // counts as a new press. Each call advances the battle by two frames.
    void press(const std::string& key) {
        engine->input.set_key(key, true);
        engine->tick(kDt);
        engine->input.set_key(key, false);
        engine->tick(kDt);
    }
    // Counts, since the test began, the log lines that start with the interstitial prefix, leaving
    // out those that contain "requested". Both "interstitial shown" and "interstitial held back
    // while the game is paused" count, so an ask is counted whether or not an advert appeared.
    int interstitial_requests() const {
        return static_cast<int>(std::count_if(logs.begin(), logs.end(), [](const std::string& l) {
            return l.rfind("AdmobManager: interstitial", 0) == 0 &&
                   l.find("requested") == std::string::npos;
        }));
    }

    struct SceneLoad {
        std::string name;
        double time;
    };
    // Declared before the engine, so the directory is destroyed after the engine that was given
    // it.
    zk::test::TempContent content;
    std::unique_ptr<zk::Engine> engine;
    std::vector<SceneLoad> scenes;
    std::vector<std::string> logs;
    // The engine owns these objects. The pointers are null until build runs, and `countdown` stays
    // null when build is called without the countdown text.
    zk::GameObject *interface = nullptr, *map = nullptr, *menu = nullptr;
    TankHUD* hud = nullptr;
    zk::Text *hp = nullptr, *ammo = nullptr, *score = nullptr, *money = nullptr,
             *countdown = nullptr;
    Tank* tank = nullptr;
    WeaponLauncher* launcher = nullptr;
    TankController* controller = nullptr;
    GameManager* manager = nullptr;
};

TEST_F(Battle, StartRegistersTheManagerAndZeroesTheCounters) {
    engine->time.time_scale = 0; // a pause left over from an earlier scene
    build(false);
    EXPECT_EQ(TankGame::TankGameManager.get(), manager);
    EXPECT_EQ(manager->TankControl.get(), controller);
    EXPECT_EQ(manager->HUD.get(), hud);
    EXPECT_EQ(TankGame::PlayerScore, 0);
    EXPECT_EQ(TankGame::Money, 0);
    EXPECT_EQ(engine->time.time_scale, 1);
    EXPECT_EQ(engine->time.target_frame_rate, 120);
    EXPECT_FALSE(menu->active_self()) << "the HUD hides its menu at start";
}

TEST_F(Battle, CountdownShowsTenToZeroThenLoadsGameOverAfterElevenSeconds) {
    build(true);
    std::vector<std::string> shown{countdown->text};
    // The 20 second limit makes a countdown that never ends fail the checks below instead of
    // looping forever.
    while (scenes.empty() && engine->time.time < 20) {
        engine->tick(kDt);
        // The tick that loads the scene leaves the loop before its text is read, so the list holds
        // only what was shown while the battle ran.
        if (countdown && !scenes.empty()) break;
        if (countdown->text != shown.back()) shown.push_back(countdown->text);
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}));
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].name, "GameOver");
    // The eleven numbers from 10 to 0 each last a second, so the load comes at 11 seconds. Two
    // frames of slack absorb the stepping.
    EXPECT_NEAR(scenes[0].time, 11, 2 * kDt);
}

TEST_F(Battle, ANegativeCountdownEndsAtOnceWithoutANumber) {
    build(true, -1);
    // No tick is needed here, as the one inside build has already caused the load.
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].name, "GameOver");
    EXPECT_EQ(countdown->text, "") << "no number is shown";
}

TEST_F(Battle, PauseFreezesTheCountdownAndFreesTheCursor) {
    build(true);
    // Locked first, so that the pause has a lock to release.
    MouseLock::Set(true);
    for (int i = 0; i < 240; ++i)
        engine->tick(kDt);
    EXPECT_EQ(countdown->text, "8");
    manager->Pause();
    EXPECT_FALSE(MouseLock::MouseLocked);
    EXPECT_FALSE(engine->input.cursor_locked);
    EXPECT_TRUE(engine->input.cursor_visible);
    EXPECT_TRUE(menu->active_self());
    // Thirty seconds of frames would outlast the whole countdown, so the unchanged 8 and the lack
    // of a scene load show that it really stands still.
    for (int i = 0; i < 120 * 30; ++i)
        engine->tick(kDt);
    EXPECT_EQ(countdown->text, "8");
    EXPECT_TRUE(scenes.empty());
}

TEST_F(Battle, EscapeInARunningBattleRequestsTwoInterstitialsAndPauses) {
    build(false);
    // Hidden beforehand, so that the check below proves the pause brings the interface back.
    interface->set_active(false);
    // The count is static and carries over from earlier tests, so only its change means anything.
    const int shown = adsdk::Settings::Shown;
    press("Escape");
    EXPECT_EQ(interstitial_requests(), 2) << "the controller and the manager's late step each ask";
    EXPECT_EQ(engine->time.time_scale, 0);
    EXPECT_TRUE(menu->active_self());
    EXPECT_TRUE(interface->active_self());
    EXPECT_EQ(adsdk::Settings::Shown, shown) << "the advert had not loaded: paused without one";
    press("Escape");
    // The count is a running total: 2 from the first press and 1 from this one.
    EXPECT_EQ(interstitial_requests(), 3) << "while paused only the manager asks";
}

TEST_F(Battle, ALoadedInterstitialIsNeverShownOverThePauseMenuButIShowsIt) {
    build(false);
    // One second of frames, past the half-second load delay, so the advert is ready before Escape
    // is pressed.
    for (int i = 0; i < 120; ++i)
        engine->tick(kDt);
    ASSERT_TRUE(AdmobManager::ad->IsLoaded());
    const int shown = adsdk::Settings::Shown;
    press("Escape");
    EXPECT_EQ(engine->time.time_scale, 0);
    EXPECT_TRUE(menu->active_self());
    EXPECT_EQ(adsdk::Settings::Shown, shown) << "no advert over the pause menu";
    EXPECT_EQ(adsdk::showing(), nullptr);
    EXPECT_EQ(std::count(logs.begin(), logs.end(),
                         "AdmobManager: interstitial held back while the game is paused"),
              2)
        << "both requests of the Escape press are logged and held back";
    EXPECT_TRUE(AdmobManager::ad->IsLoaded()) << "the advert is kept for later";
    engine->time.time_scale = 1; // the continue button
    press("I");
    EXPECT_EQ(adsdk::Settings::Shown, shown + 1) << "I in a running battle shows it";
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "AdmobManager: interstitial shown"), 1);
}

TEST_F(Battle, UHidesAndIShowsTheInterfaceWithoutPausing) {
    build(false);
    press("U");
    EXPECT_FALSE(interface->active_self());
    EXPECT_FALSE(map->active_self());
    press("I");
    EXPECT_TRUE(interface->active_self());
    EXPECT_TRUE(map->active_self());
    EXPECT_EQ(engine->time.time_scale, 1);
    // Set directly rather than through press, which handles one key at a time, so that both go
    // down in the same frame.
    engine->input.set_key("U", true);
    engine->input.set_key("I", true);
    engine->tick(kDt);
    EXPECT_TRUE(interface->active_self()) << "showing comes after hiding in the same frame";
}

TEST_F(Battle, LosingTheTankShowsTheMenuWhileTimeRuns) {
    build(true);
    // `tank` must not be used after this, since its object is gone.
    engine->destroy(tank->game_object());
    engine->tick(kDt);
    // Hides the menu by hand, so that only a fresh ShowMenu in the next frame can make it active
    // again.
    hud->ShowMenu(false);
    engine->tick(kDt);
    EXPECT_TRUE(menu->active_self()) << "shown again every late step";
    EXPECT_EQ(engine->time.time_scale, 1);
    // With the three ticks before it this makes 133 frames, about 1.1 seconds: enough for one step
    // of the countdown, from 10 to 9, and not for a second.
    for (int i = 0; i < 130; ++i)
        engine->tick(kDt);
    EXPECT_EQ(countdown->text, "9") << "the countdown keeps running";
}

TEST_F(Battle, HudShowsHitPointsAmmunitionScoreAndMoney) {
    build(false);
    tank->HP = 64;
    TankGame::PlayerScore = 3;
    TankGame::Money = 250;
    engine->tick(kDt);
    EXPECT_EQ(hp->text, "64");
    EXPECT_EQ(ammo->text, "10");
    EXPECT_EQ(score->text, "3");
    EXPECT_EQ(money->text, "250");
    launcher->Reloading = true;
    launcher->ReloadTime = 1000; // the bookkeeping keeps the fraction where we put it
    // Puts the reload 626 seconds into its 1000, so a fraction of 0.374 is left and 62.6 percent
    // is done, shown as 62%. With so long a reload, the two frames that follow shift the fraction
    // by less than 0.0001.
    launcher->reloadTimeTemp = static_cast<float>(engine->time.time) - 626;
    engine->tick(kDt);
    engine->tick(kDt); // the HUD reads what the launcher worked out the frame before
    EXPECT_EQ(ammo->text, "62%");
}

TEST(HudAmmoText, ReloadShowsWholePercentRoundedDown) {
    struct Case {
        bool reloading;
        float process;
        int ammo;
        const char* text;
    };
    // The fraction is the part of the reload still to go: 1 gives 0%, and 0.001 gives 99.9, cut to
    // 99%. While reloading the shell count is ignored, as with the 3 in the first case; otherwise
    // the fraction is ignored and the count 7 is shown.
    for (const Case& c : {Case{true, 0.374f, 3, "62%"}, Case{true, 1, 0, "0%"},
                          Case{true, 0.001f, 0, "99%"}, Case{false, 0.5f, 7, "7"}})
        EXPECT_EQ(ammo_text(c.reloading, c.process, c.ammo), c.text) << c.process;
}

} // namespace

// The battle's frame-rate display, drawn by the window outside the scene: the versus
// battle ends in the same state whether the display is off, on from the stored switch,
// or switched on by F3 during the battle, while it reads the rate once a second; and
// outside a battle it leaves F3 to the scene's own display.

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/sim/harness.hpp"
#include "engine/store/profile_store.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/platform/battle_frame_rate.hpp"
#include "game/platform/device_report.hpp"
#include "game/profile/profile_keys.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

constexpr float kDt = 1.0f / 60;

/// Puts every run-wide value back to what it was before the first battle of this file, so
/// each battle starts as in a process of its own (a battle counts the battles started).
void restore_run_wide_values() {
    static const nlohmann::json first = [] {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& [name, info] : zk::StaticRegistry::instance().all())
            if (info.get && info.set) j[name] = info.get();
        return j;
    }();
    const zk::RefResolver no_objects = [](const nlohmann::json&, std::string& error) -> zk::GameObject* {
        error = "no objects";
        return nullptr;
    };
    for (auto it = first.begin(); it != first.end(); ++it)
        zk::StaticRegistry::instance().find(it.key())->set(*it, no_objects);
}

struct Played {
    std::unique_ptr<zk::Engine> engine;
    BattleFrameRate display;

    explicit Played(const std::string& scene, int stored_switch) {
        zk::set_console_log(false);
        LocalizationManager::ResetSingleton();
        restore_run_wide_values();
        ShowFps2::show = false;
        engine = std::make_unique<zk::Engine>(zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
        profile().clear();
        profile().set("showfps", stored_switch);
        error = engine->load_scene_now(scene).has_value();
    }
    ~Played() {
        ShowFps2::show = false;
        LocalizationManager::ResetSingleton();
    }
    /// One frame as the window plays it: the tick, then the display over the picture.
    void frame(bool f3 = false) {
        engine->input.set_key("F3", f3);
        engine->tick(kDt);
        display.frame(*engine);
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i)
            frame();
    }
    bool error = false;
};

} // namespace

TEST(BattleFrameRate, TheVersusBattleEndsInTheSameStateWithTheDisplayOffOnOrSwitchedByF3) {
    std::string off_hash;
    {
        Played off("zolvek_duikang", 0);
        ASSERT_FALSE(off.error);
        off.run(300);
        EXPECT_TRUE(off.display.in_battle());
        EXPECT_EQ(off.display.text(), "") << "switched off";
        off_hash = zk::state_hash(*off.engine, true);
    }
    {
        // On from the start: the stored switch is applied with the run's first scene.
        Played on("zolvek_duikang", 1);
        ASSERT_FALSE(on.error);
        on.run(30);
        EXPECT_TRUE(ShowFps2::show);
        EXPECT_EQ(on.display.text(), "") << "nothing before the first second";
        on.run(270);
        EXPECT_EQ(on.display.text(), " FPS= 60 ");
        EXPECT_EQ(on.engine->find("FPS Display"), nullptr) << "no object of it in the scene";
        EXPECT_EQ(zk::state_hash(*on.engine, true), off_hash);
    }
    {
        // Off, then F3 two seconds in: on, and stored.
        Played switched("zolvek_duikang", 0);
        ASSERT_FALSE(switched.error);
        switched.run(120);
        switched.frame(true);
        switched.frame(false);
        EXPECT_TRUE(ShowFps2::show);
        EXPECT_EQ(profile().get("showfps"), 1);
        switched.run(178);
        EXPECT_EQ(switched.display.text(), " FPS= 60 ");
        EXPECT_EQ(zk::state_hash(*switched.engine, true), off_hash);
    }
}

TEST(BattleFrameRate, OutsideABattleItLeavesF3ToTheScenesOwnDisplay) {
    // The gallery shows the rate through its ShowFps2: one press switches it exactly once.
    Played gallery("zolvek_gallery", 0);
    ASSERT_FALSE(gallery.error);
    gallery.run(10);
    gallery.frame(true);
    gallery.frame(false);
    EXPECT_FALSE(gallery.display.in_battle());
    EXPECT_TRUE(ShowFps2::show);
    EXPECT_EQ(profile().get("showfps"), 1);
    gallery.run(90);
    EXPECT_EQ(gallery.display.text(), "") << "the gallery's own text shows the rate";
}

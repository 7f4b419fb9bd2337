// The small scene behaviours: the walker's turning, moving and clamp to the square, the
// show/hide button, the trigger sound through real physics, and the particle cycle.

#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/button.hpp"
#include "game/platform/small_behaviours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

// Each test builds its own engine and moves it only by calling tick with this fixed step, so
// simulated time is a count of frames and does not depend on the machine's speed. Inputs, clicks
// and positions are set between ticks, and results are read after them.
constexpr float kDt = 1.0f / 60;

zk::Engine make_engine() {
    return zk::Engine{zk::EngineConfig{std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content"}};
}

// Replaces the held state of these eight keys: all are released first, then the listed ones
// pressed. An empty list therefore lets go of everything, but a key outside the eight would stay
// down after a later call.
void hold(zk::Engine& engine, std::initializer_list<const char*> keys) {
    for (const char* k : {"W", "A", "S", "D", "UpArrow", "DownArrow", "LeftArrow", "RightArrow"})
        engine.input.set_key(k, false);
    for (const char* k : keys)
        engine.input.set_key(k, true);
}

} // namespace

TEST(charactercontroller, WalksTurnsAndStaysInsideTheSquare) {
    struct Case {
        const char* what;
        zk::Vec3 start;
        float yaw;
        // The list only views an array that lives as long as the `cases` table, so the loop takes
        // each case by reference and none should outlive the table.
        std::initializer_list<const char*> keys;
        float seconds;
        // An x or z of -1 means that axis is not compared with a target; the bounds checks still
        // apply to it.
        zk::Vec3 end;
        float end_yaw;
    };
    // 30 units/s forward; turning 120 degrees/s.
    const Case cases[] = {
        {"forward along +z", {0, 1, 0}, 0, {"W"}, 1, {0, 1, 30}, 0},
        {"backward with the arrow", {0, 1, 0}, 0, {"DownArrow"}, 0.5f, {0, 1, -15}, 0},
        {"W and S cancel", {3, 1, 4}, 0, {"W", "S"}, 2, {3, 1, 4}, 0},
        {"pressed into the far edge stays on it", {0, 1, 40}, 0, {"W"}, 3, {0, 1, 50}, 0},
        {"into the corner along the diagonal", {40, 1, 40}, 45, {"UpArrow"}, 3, {50, 1, 50}, 45},
        {"on the edge it still turns", {0, 1, 50}, 0, {"W", "D"}, 0.75f, {-1, 1, -1}, 90},
        {"left wins over right", {0, 1, 0}, 0, {"A", "D"}, 0.5f, {0, 1, 0}, -60},
        {"below the near edge is lifted onto it", {-70, 1, -80}, 0, {}, kDt, {-50, 1, -50}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zk::Engine engine = make_engine();
        auto& go = engine.create_object("Walker");
        go.transform().set_position(c.start);
        go.transform().set_rotation(zk::euler(zk::Vec3(0, c.yaw, 0)));
        go.add_component<charactercontroller>();
        hold(engine, c.keys);
        // Rounded, not truncated: a float quotient just under 60 would lose a frame, and one frame
        // is 0.5 units at 30 units/s, far beyond the 0.05 tolerance. 0.75 s gives 45 frames of 2
        // degrees, hence the 90 in the table.
        const int frames = static_cast<int>(std::lround(c.seconds / kDt));
        for (int i = 0; i < frames; ++i)
            engine.tick(kDt);
        const zk::Vec3 p = go.transform().position();
        if (c.end.x != -1) {
            EXPECT_NEAR(p.x, c.end.x, 0.05f);
        }
        if (c.end.z != -1) {
            EXPECT_NEAR(p.z, c.end.z, 0.05f);
        }
        // No tolerance here: the clamp has to land on the edge or inside it, even where the end
        // position is not compared.
        EXPECT_LE(std::abs(p.x), 50.0f);
        EXPECT_LE(std::abs(p.z), 50.0f);
        EXPECT_NEAR(p.y, c.start.y, 1e-4f);
        float yaw = go.transform().euler_angles().y;
        float want = c.end_yaw;
        // The remainder brings the difference into -180 to 180, so equal headings match however
        // they are written: 300 against -60 differs by 360, which becomes 0.
        EXPECT_NEAR(std::remainder(yaw - want, 360.0f), 0, 0.1f);
        // This case leaves z out of the table, so it is checked here. Turning from 0 to 90
        // degrees, the walker still heads towards +z until the end, which keeps it pressed against
        // z = 50 while it slides along x.
        if (std::string(c.what) == "on the edge it still turns") {
            EXPECT_NEAR(p.z, 50, 1e-3f);
        }
    }
}

TEST(UIxianshi, TheFirstClickHidesAVisiblePanelAndTheNextShowsIt) {
    zk::Engine engine = make_engine();
    auto& panel = engine.create_object("Panel");
    auto& button = engine.create_object("Button").add_component<zk::Button>();
    auto& toggle = engine.create_object("Toggle").add_component<UIxianshi>();
    toggle.UI = &panel;
    toggle.UIButton = &button;
    toggle.kaiguan = true; // reset when it starts
    // This tick must come before the first click, because the flag is reset when the component
    // starts.
    engine.tick(kDt);
    EXPECT_FALSE(toggle.kaiguan);
    const bool after[] = {false, true, false};
    for (bool visible : after) {
        button.click();
        engine.tick(kDt);
        EXPECT_EQ(panel.active_self(), visible);
    }
}

TEST(PZaudio, PlaysItsClipOnceForEachColliderEnteringTheTrigger) {
    zk::Engine engine = make_engine();
    auto& audio = engine.subsystem<zk::AudioSystem>();
    auto& gong = engine.create_object("Gong");
    auto& trigger = gong.add_component<zk::BoxCollider>();
    trigger.size = {4, 4, 4};
    trigger.is_trigger = true;
    auto& source = gong.add_component<zk::AudioSource>();
    // With no sound at start-up, the voice counted later can only come from the trigger.
    source.play_on_awake = false;
    auto& pz = gong.add_component<PZaudio>();
    pz.audioS = &source;
    pz.zhuangjisheng = "ricochet";

    auto& walker = engine.create_object("Walker");
    walker.transform().set_position({0, 0, -10});
    walker.add_component<zk::BoxCollider>();
    auto& body = walker.add_component<zk::Rigidbody>();
    body.is_kinematic = true;
    body.use_gravity = false;
    for (int i = 0; i < 10; ++i)
        engine.tick(kDt);
    EXPECT_EQ(audio.voice_count(), 0) << "nothing inside yet";
    int entered_at = -1;
    // Steps of 0.2 are small against the trigger's depth of 4, so the walker cannot jump past it.
    // The 120 steps cover 24 units, from z = -10 to 14, and the loop stops at the first voice.
    for (int i = 0; i < 120 && entered_at < 0; ++i) {
        walker.transform().set_position(walker.transform().position() + zk::Vec3(0, 0, 0.2f));
        engine.tick(kDt);
        if (audio.voice_count() > 0) entered_at = i;
    }
    ASSERT_GE(entered_at, 0) << "entering the trigger plays the clip";
    EXPECT_EQ(audio.voice_count(), 1);
    for (int i = 0; i < 10; ++i)
        engine.tick(kDt);
    // At most one, not exactly one, since a short clip may have ended within these ten ticks.
    EXPECT_LE(audio.voice_count(), 1) << "staying inside does not play it again";
}

TEST(Particlexunhuan, AtSixtyFramesASecondACooldownOfTwoShowsAfterTenSecondsAndHidesFifteenLater) {
    zk::Engine engine = make_engine();
    auto& effect = engine.create_object("Smoke");
    // Hidden beforehand, so the first time it is seen active is a real change made by the cycle.
    effect.set_active(false);
    auto& cycle = engine.create_object("Chimney").add_component<Particlexunhuan>();
    cycle.Particle = &effect;
    cycle.cdTime = 2;
    double shown = -1, hidden = -1;
    // The limit is 40 simulated seconds, well over the 25 expected, so a cycle that never hides
    // the effect ends in a failed check and not an endless loop.
    for (int i = 0; i < 60 * 40 && hidden < 0; ++i) {
        engine.tick(kDt);
        if (shown < 0 && effect.active_self()) shown = engine.time.time;
        // Inactive counts as hidden only once the effect has been shown, because it also starts
        // inactive.
        if (shown >= 0 && hidden < 0 && !effect.active_self()) hidden = engine.time.time;
    }
    EXPECT_NEAR(shown, 10, 0.1);
    EXPECT_NEAR(hidden - shown, 15, 0.1);
    EXPECT_EQ(cycle.time, 0) << "the cycle starts again";
}

TEST(Gallery, TheWalkerSoundsTheGongTheHelpButtonHidesItsPanelAndTheChimneySmokes) {
    zk::Engine engine = make_engine();
    zk::set_console_log(false);
    auto e = engine.load_scene_now("zolvek_gallery");
    ASSERT_FALSE(e) << e->text();
    auto& audio = engine.subsystem<zk::AudioSystem>();
    for (int i = 0; i < 180; ++i) // past the opening banner and its sound
        engine.tick(kDt);
    zk::GameObject* walker = engine.find("Walker");
    ASSERT_TRUE(walker);
    walker->transform().set_position({25, 1, 5});
    // The scene may already have voices playing, so the gong is detected as a rise above this
    // count, not as any sound at all.
    const int before = audio.voice_count();
    hold(engine, {"W"});
    bool sounded = false;
    for (int i = 0; i < 60 && !sounded; ++i) {
        engine.tick(kDt);
        sounded = audio.voice_count() > before;
    }
    EXPECT_TRUE(sounded) << "walking into the gong plays its sound";
    hold(engine, {});

    engine.find("Canvas/HelpButton")->get_component<zk::Button>()->click();
    engine.tick(kDt);
    // The lookup is expected to pass over inactive objects, so null stands for hidden here, and
    // the smoke below counts as shown once its path is found.
    EXPECT_EQ(engine.find("Canvas/Help"), nullptr) << "the first click hides the help";

    bool smoked = false;
    for (int i = 0; i < 60 * 12 && !smoked; ++i) {
        engine.tick(kDt);
        smoked = engine.find("Chimney/Smoke") != nullptr;
    }
    EXPECT_TRUE(smoked);
}

// The battle scene as a player meets it: the controller adopts the tank, the view key
// cycles the follow camera and the gun sight and flips the aim widgets, W drives,
// Escape pauses into the game menu whose continue button resumes, U/I hide and show
// the interface.

#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/cameras/camera_follow.hpp"
#include "game/weapons/change_gun.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

// One tick is 1/120 s of game time, so frames(10) is about 0.08 s and frames(360) is three
// seconds.
constexpr float kDt = 1.0f / 120.0f;

// Each test gets its own engine with the scene freshly loaded. The two component pointers are
// plain pointers found once after loading, so a test that makes the scene load again has to look
// the components up anew.
class Battlefield : public ::testing::Test {
  protected:
    // The ten frames let the scene's start-up run before the lookups. A fatal assertion here also
    // keeps the test body from running, so the bodies can use control, follow and TargetTank
    // without checking them again.
    void SetUp() override {
        auto error = engine.load_scene_now("Battlefield");
        ASSERT_FALSE(error) << error->text();
        frames(10);
        control = engine.find_object_of_type<TankController>();
        follow = engine.find_object_of_type<CameraFollow>();
        ASSERT_NE(control, nullptr);
        ASSERT_NE(follow, nullptr);
        ASSERT_TRUE(control->TargetTank) << "the controller adopts the player's tank";
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(kDt);
    }
    // Holds the key for one tick and releases it for another, so two taps of the same key count as
    // two presses. A tap therefore also moves the game on by two ticks.
    void tap(const char* key) {
        engine.input.set_key(key, true);
        engine.tick(kDt);
        engine.input.set_key(key, false);
        engine.tick(kDt);
    }
    Camera* camera_of(const char* path) {
        GameObject* go = engine.find(path);
        return go ? go->get_component<Camera>() : nullptr;
    }
    // A path that finds nothing gives false just like a hidden object, so tests that expect false
    // also expect true for the same path at another moment.
    bool active(const char* path) {
        GameObject* go = engine.find(path);
        return go && go->active_in_hierarchy();
    }

    Engine engine{EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
    TankController* control = nullptr;
    CameraFollow* follow = nullptr;
};

} // namespace

TEST_F(Battlefield, ViewKeyCyclesFollowCameraAndGunSight) {
    Camera* main = camera_of("Main Camera");
    Camera* sight = camera_of("PlayerTank/Turret/MainGun/GunSight");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(sight, nullptr);
    // Two entries mean that the second tap wraps back to the first view, which the second step
    // below relies on.
    ASSERT_EQ(follow->Cameras.size(), 2u);
    EXPECT_EQ(follow->Cameras[1].get(), sight) << "the tank's gun sight joins the view list";
    EXPECT_EQ(follow->Target.get(), engine.find("PlayerTank/Turret/MainGun"))
        << "the camera orbits the gun";

    struct Step {
        bool main_on, sight_on, aim_widgets;
    };
    // Rows build on each other: each is the state after one more tap. The first tap goes to the
    // gun sight and turns the aim widgets off, the second undoes both.
    const Step steps[] = {{false, true, false}, {true, false, true}};
    for (const Step& s : steps) {
        tap("C");
        EXPECT_EQ(main->enabled(), s.main_on);
        EXPECT_EQ(sight->enabled(), s.sight_on);
        EXPECT_EQ(control->miaozhun, s.aim_widgets);
        EXPECT_EQ(active("Canvas/UI/Crosshair"), s.aim_widgets);
        EXPECT_EQ(active("Canvas/UI/Ammo"), s.aim_widgets);
    }
}

TEST_F(Battlefield, WDrivesTheTankForward) {
    Transform& hull = control->TargetTank->transform();
    // Copied before driving, because hull is a live reference whose position changes with each
    // tick.
    const Vec3 start = hull.position();
    engine.input.set_key("W", true);
    frames(360);
    const Vec3 moved = hull.position() - start;
    // The movement is projected on the hull's heading, so sliding sideways adds nothing and
    // rolling backwards would count as negative.
    EXPECT_GT(dot(moved, hull.forward()), 2.0f)
        << "three seconds of throttle move the hull forward";
    // 0.9 is the cosine of about 26 degrees, the largest tilt that still passes.
    EXPECT_GT(dot(hull.up(), kUp), 0.9f) << "and it stays upright on the plain";
}

TEST_F(Battlefield, EscapePausesIntoGameMenuAndContinueResumes) {
    EXPECT_FALSE(active("Canvas/GameMenu")) << "the menu starts hidden";
    tap("Escape");
    EXPECT_EQ(engine.time.time_scale, 0);
    EXPECT_TRUE(active("Canvas/GameMenu"));
    auto* bindings = engine.find("Canvas/GameMenu/KeyBindings")->get_component<Text>();
    EXPECT_NE(bindings->text.find("Esc"), std::string::npos)
        << "the pause menu shows the key bindings";

    ASSERT_EQ(engine.subsystem<UiSystem>().script_click("Canvas/GameMenu/ContinueButton"), "");
    // Ticks go on while the time scale is 0, so these frames can carry out the resume.
    frames(2);
    EXPECT_EQ(engine.time.time_scale, 1);
    EXPECT_FALSE(active("Canvas/GameMenu"));
    EXPECT_TRUE(control->TargetTank) << "resuming keeps the battle";
}

TEST_F(Battlefield, LostTankShowsGameMenuAndContinueRestartsTheBattle) {
    engine.destroy(control->TargetTank->game_object());
    frames(3);
    EXPECT_TRUE(active("Canvas/GameMenu")) << "shown while the player has no tank";
    EXPECT_EQ(engine.time.time_scale, 1) << "without stopping time";
    ASSERT_EQ(engine.subsystem<UiSystem>().script_click("Canvas/GameMenu/ContinueButton"), "");
    frames(3);
    // control was found before the reload, so the new scene's controller is looked up instead of
    // using the old pointer.
    auto* fresh = engine.find_object_of_type<TankController>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->TargetTank) << "the scene was loaded again with a new tank";
    EXPECT_FALSE(active("Canvas/GameMenu"));
}

TEST_F(Battlefield, UHidesAndIShowsTheInterfaceAndMap) {
    tap("U");
    EXPECT_FALSE(active("Canvas/UI"));
    EXPECT_FALSE(active("Canvas/Map"));
    tap("I");
    EXPECT_TRUE(active("Canvas/UI"));
    EXPECT_TRUE(active("Canvas/Map"));
    EXPECT_EQ(engine.time.time_scale, 1) << "I does not pause";
}

TEST_F(Battlefield, QPressesTheShellButtonOnlyWhileTheInterfaceShows) {
    changeGun* kind = engine.find_object_of_type<changeGun>();
    ASSERT_NE(kind, nullptr);
    ASSERT_FALSE(kind->kaiguan) << "armour-piercing to begin with";
    tap("Q");
    EXPECT_TRUE(kind->kaiguan) << "Q is heard by the shell button's listeners too";
    // The second tap brings the flag back to false, so a stray toggle in the hidden case below
    // would show up as true.
    tap("Q");
    EXPECT_FALSE(kind->kaiguan);

    // Hidden, the button cannot be clicked: Q calls the controls' own launcher switch
    // and the shell kind stays.
    tap("U");
    tap("Q");
    EXPECT_FALSE(kind->kaiguan);
}

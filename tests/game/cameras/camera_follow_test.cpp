/*
 * Builds a small scene by hand and checks how the follow camera switches views, zooms, turns and
 * places itself. The tests write its fields or the input axes, run a tick and read back the
 * fields, the camera's transform and the enabled state of the views. Where a test sets yaw, pitch
 * or distance, it ticks once beforehand so that start-up is already over. The shake source is
 * static state shared with other tests, so it is cleared after each one.
 */
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "game/battle/tank.hpp"
#include "game/cameras/camera_follow.hpp"
#include "game/cameras/tank_camera_effect.hpp"

#include "support/expect_vec.hpp"

#include <gtest/gtest.h>

using namespace zk;
using zk::test::expect_vec;

namespace {

// The zoom and pad turns expected below do not depend on this step, while the yaw that follows the
// target is scaled by it.
constexpr float kDt = 1.0f / 120.0f;

/// The battle camera (camera, ears, follow camera) and a tank with a gun-sight camera
/// nested two levels down and a commander camera.
class CameraFollowTest : public ::testing::Test {
  protected:
    // Only the main camera starts enabled, with its ears. The turret branch is attached before the
    // commander, and that order decides the indices: 0 is the main camera, 1 the sight, 2 the
    // commander.
    void SetUp() override {
        main.add_component<Camera>();
        main.add_component<AudioListener>();
        follow = &main.add_component<CameraFollow>();
        turret.transform().set_parent(&tank.transform());
        sight.transform().set_parent(&turret.transform());
        commander.transform().set_parent(&tank.transform());
        for (GameObject* view : {&sight, &commander}) {
            view->add_component<Camera>().set_enabled(false);
            view->add_component<AudioListener>().set_enabled(false);
        }
    }
    // The pointer is static and outlives this test's engine, so a shaker set by one test must not
    // reach the next.
    void TearDown() override { CameraEffects::CameraFX = nullptr; }

    /// Index of the one enabled view with enabled ears, or -1 when none or several.
    int enabled_view() const {
        int found = -1;
        const GameObject* views[] = {&main, &sight, &commander};
        for (int i = 0; i < 3; ++i) {
            const bool cam = views[i]->get_component<Camera>()->enabled();
            EXPECT_EQ(cam, views[i]->get_component<AudioListener>()->enabled())
                << "ears follow view " << i;
            // -2 marks a second hit and stays apart from -1, so a third enabled view is not
            // mistaken for the first one. With all three on, found goes 0, -2, -2 and the result
            // is -1.
            if (cam) found = found == -1 ? i : -2;
        }
        return found < 0 ? -1 : found;
    }

    // Must be declared before the object references, because members are initialised in
    // declaration order and each reference below is created through the engine.
    Engine engine{EngineConfig{}};
    GameObject& main = engine.create_object("Main");
    GameObject& tank = engine.create_object("Tank");
    GameObject& turret = engine.create_object("Turret");
    GameObject& sight = engine.create_object("Sight");
    GameObject& commander = engine.create_object("Commander");
    CameraFollow* follow = nullptr;
};

} // namespace

TEST_F(CameraFollowTest, CameraButtonCyclesViewsAndTurnRates) {
    follow->AddCameras(tank);
    // The turret has no camera and gives no entry: the three are the camera itself, the sight and
    // the commander.
    ASSERT_EQ(follow->Cameras.size(), 3u);
    EXPECT_EQ(follow->Cameras[0].get(), main.get_component<Camera>())
        << "view 0 is the camera itself";
    EXPECT_EQ(follow->Cameras[1].get(), sight.get_component<Camera>())
        << "tree order: turret branch first";
    engine.tick(kDt);

    struct Step {
        int index;
        float x_speed, y_speed;
    };
    // Rows follow one another without a reset, so with three views the index runs 1, 2, 0, 1. The
    // own camera turns at 250 and 120, the added views at 100 and 50.
    const Step steps[] = {{1, 100, 50}, {2, 100, 50}, {0, 250, 120}, {1, 100, 50}};
    for (const Step& s : steps) {
        follow->SwitchCameras();
        engine.tick(kDt);
        EXPECT_EQ(follow->indexCamera, s.index);
        EXPECT_EQ(enabled_view(), s.index);
        EXPECT_FLOAT_EQ(follow->xSpeed, s.x_speed) << "at view " << s.index;
        EXPECT_FLOAT_EQ(follow->ySpeed, s.y_speed) << "at view " << s.index;
    }
}

TEST_F(CameraFollowTest, DestroyedViewLeavesAllOffUntilOwnCameraReturns) {
    follow->AddCameras(tank);
    engine.tick(kDt);
    engine.destroy(sight);
    // This tick lets the destruction take effect, so the list holds an empty entry at index 1 when
    // the switch reaches it.
    engine.tick(kDt);
    follow->SwitchCameras(); // to the destroyed gun sight
    EXPECT_EQ(follow->indexCamera, 1);
    EXPECT_FALSE(main.get_component<Camera>()->enabled()) << "every view is off for this switch";
    EXPECT_FALSE(commander.get_component<Camera>()->enabled());
    engine.tick(kDt);
    EXPECT_TRUE(main.get_component<Camera>()->enabled())
        << "the next frame turns the own camera back on";
    EXPECT_TRUE(main.get_component<AudioListener>()->enabled());
    follow->SwitchCameras(); // the empty entry stays in the list and is stepped over like any view
    EXPECT_EQ(follow->indexCamera, 2);
    EXPECT_TRUE(commander.get_component<Camera>()->enabled());
}

TEST_F(CameraFollowTest, WheelZoomIsRelativeAndClamped) {
    struct Case {
        float distance, wheel, expected;
    };
    // The step is wheel times the current distance, then the result is held in [5, 20]. For the
    // fourth row, 19 + 0.5 * 19 = 28.5, which becomes 20.
    const Case cases[] = {
        {10, 0.1f, 9},   // 10 - 0.1 * 1 * 10
        {10, -0.5f, 15}, // wheel down moves out
        {10, 1.0f, 5},   // would reach 0: held at the minimum
        {19, -0.5f, 20}, // held at the maximum
        {3, 0, 5},       // an out-of-range distance is clamped even without wheel input
    };
    engine.tick(kDt);
    for (const Case& c : cases) {
        // Written for every case, so no row depends on where the one before it ended.
        follow->distance = c.distance;
        engine.input.set_axis("Mouse ScrollWheel", c.wheel);
        engine.tick(kDt);
        EXPECT_FLOAT_EQ(follow->distance, c.expected)
            << "from " << c.distance << " with wheel " << c.wheel;
    }
}

TEST_F(CameraFollowTest, PadTurnsOnlyWhileHeldPitchClampedYawUnbounded) {
    engine.tick(kDt);
    follow->x = 0;
    follow->y = -30;
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(follow->y, -20) << "a pitch below the lower limit is held there";

    engine.input.set_axis("Touchpad X", 1);
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(follow->x, 0) << "pad movement without a held button or finger does nothing";

    // From here on the same pad axis does turn the camera, by 1 * 250 * 0.02 = 5 degrees of yaw a
    // tick, which makes 500 after 100 ticks.
    engine.input.set_mouse_button(0, true);
    for (int i = 0; i < 100; ++i) {
        engine.input.set_axis("Touchpad X", 1);
        engine.input.set_axis("Touchpad Y", -0.5f);
        engine.tick(kDt);
    }
    EXPECT_FLOAT_EQ(follow->x, 100 * 250 * 0.02f) << "the yaw is never wrapped";
    // Each tick adds 0.5 * 120 * 0.02 = 1.2 degrees, so from -20 the limit is reached after 84 of
    // the 100 ticks and the rest must not go past it.
    EXPECT_FLOAT_EQ(follow->y, 80) << "dragging down raises the pitch up to the upper limit";
}

TEST_F(CameraFollowTest, PlacedBehindTargetWithHeightSideShiftAndShake) {
    auto& fx_object = engine.create_object("Shaker");
    auto& fx = fx_object.add_component<TankCameraEffect>();
    fx.set_enabled(false); // hold its offset still for the check
    fx.PositionShaker = Vec3(0, 0.25f, 0);
    // Registered by hand, so the check does not depend on the disabled source doing it.
    CameraEffects::CameraFX = &fx;

    auto& target = engine.create_object("Target");
    target.transform().set_position(Vec3(10, 0, 5));
    follow->Target = &target;
    engine.tick(kDt);
    // These fields are set after the first tick, and the next one turns them into a position: x is
    // 10 - (6 - 1) = 5, y is 2 plus 0.25 of shake, z is 5 - 2 = 3.
    follow->x = 90; // looking along +x
    follow->y = 0;
    follow->distance = 6;
    follow->distmod = 1;
    follow->targetRight = 2;
    engine.tick(kDt);
    // centre (10, 2, 5); back along +x by 6 - 1; right of a +x heading is -z.
    expect_vec(main.transform().position(), Vec3(5, 2.25f, 3), "camera position");
    expect_vec(main.transform().forward(), Vec3(1, 0, 0), "camera heading");
}

TEST_F(CameraFollowTest, YawFollowsTargetAlongShorterArcWhenNothingHeld) {
    auto& target = engine.create_object("Target");
    target.transform().set_euler_angles(Vec3(0, 10, 0));
    follow->Target = &target;
    follow->prevButtonRight = true;
    engine.tick(kDt);
    // Set on the transform and not on follow->x, because the easing starts from the camera's
    // actual rotation. With 3 * dt = 0.025 of the 20 degrees, the yaw becomes 350.5; going the
    // long way round would make it smaller than 350.
    main.transform().set_euler_angles(Vec3(0, 350, 0));
    engine.tick(kDt);
    // From the camera's yaw 350 toward 10 by 3 * dt of the 20 degrees between them, across 0.
    EXPECT_NEAR(wrap_degrees(follow->x), 350 + 20 * 3 * kDt, 1e-3f);
    EXPECT_NEAR(main.transform().euler_angles().y, 350 + 20 * 3 * kDt, 1e-3f);
}

TEST_F(CameraFollowTest, WithoutTargetItTakesThePlayerTanksObjectUntilItIsGone) {
    auto& turret_node = engine.create_object("Gun");
    turret_node.transform().set_parent(&tank.transform());
    auto& actor = tank.add_component<Tank>();
    actor.MainGun = &turret_node; // the follow camera itself does not pick the gun
    tank.add_component<TankPlayer>();
    engine.tick(kDt);
    EXPECT_EQ(follow->Target.get(), &tank);
    engine.destroy(tank);
    engine.tick(kDt);
    engine.tick(kDt);
    EXPECT_FALSE(follow->Target) << "the lost tank leaves no target";
    EXPECT_TRUE(main.get_component<Camera>()->enabled());
}

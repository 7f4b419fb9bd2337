/*
 * Checks two related chase cameras, one that orbits the tank whenever it has one and a variant
 * that orbits only while a mouse button is held. Both follow a target by moving halfway to a point
 * above it each frame. Several steps may place the camera within one tick, and the last to write
 * wins, so the expected positions depend on the order of those steps. Without a target, both find
 * the player's tank by themselves.
 */
#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "game/battle/tank.hpp"
#include "game/cameras/tank_camera.hpp"
#include "game/cameras/tank_camera2.hpp"

#include "support/expect_vec.hpp"

#include <gtest/gtest.h>

using namespace zk;
using zk::test::expect_vec;

namespace {

constexpr float kDt = 1.0f / 120.0f;

class ChaseCameras : public ::testing::Test {
  protected:
    Engine engine{EngineConfig{}};
    GameObject& cam = engine.create_object("Cam");
    GameObject& target = engine.create_object("Target");
};

} // namespace

TEST_F(ChaseCameras, FollowStepLooksBelowAndMovesHalfwayAboveTarget) {
    // Comes before the chase component, which puts its own camera into the list as soon as it is
    // added.
    cam.add_component<Camera>();
    auto& c = cam.add_component<TankCamera2>();
    ASSERT_EQ(c.Cameras.size(), 1u) << "view 0 is its own camera";
    c.Target = &target;
    target.transform().set_euler_angles(Vec3(0, 0, 90)); // on its side: up is -x
    cam.transform().set_position(Vec3(0, 0, 0));
    engine.tick(kDt);
    // Goal: target + up * 5 + (0, 0.5, 0) = (-5, 0.5, 0); halfway from the origin.
    expect_vec(cam.transform().position(), Vec3(-2.5f, 0.25f, 0), "position");
    // The aim point is (5, 0, 0), and the expected heading is the one from the origin, where the
    // camera stood before it moved.
    expect_vec(cam.transform().forward(), Vec3(1, 0, 0), "looks toward target - up * 5");
}

TEST_F(ChaseCameras, OrbitAroundTankOverridesFollowAndWheelZooms) {
    auto& c = cam.add_component<TankCamera2>();
    auto& hull = engine.create_object("Hull");
    hull.transform().set_position(Vec3(10, 0, 0));
    // Both a tank and a target are set, so the follow step has something to chase and the orbit
    // has to override it.
    c.tank = &hull.transform();
    c.Target = &target;
    engine.tick(kDt);
    // Yaw and pitch are zeroed after the first tick, so the values below come from this input
    // alone.
    c.x = 0;
    c.y = 0;
    engine.input.set_axis("Mouse X", 2);
    engine.input.set_axis("Mouse Y", 50); // far past the limit
    engine.input.set_axis("Mouse ScrollWheel", 0.1f);
    engine.tick(kDt);
    // The turn uses a fixed 0.02 and gives 2 degrees, while the zoom below is scaled by the frame
    // time.
    EXPECT_FLOAT_EQ(c.x, 2 * 50 * 0.02f);
    EXPECT_FLOAT_EQ(c.y, -20) << "pitch held at the lower limit";
    const Quat r = euler(-20, 2, 0);
    expect_vec(cam.transform().position(), r * Vec3(0, 3.5f, -15) + Vec3(10, 0, 0),
               "orbit position");
    // The wheel takes 0.1 * 300 / 120 = 0.25 off the distance, giving 14.75, yet the position
    // checked above still uses 15.
    EXPECT_NEAR(c.distance, 15 - 0.1f * 300 * kDt, 1e-4f)
        << "the zoom comes after this frame's orbit";
    // A full wheel unit takes 2.5 off per tick, so the minimum of 1.5 is reached within six ticks
    // and the others check that it holds.
    for (int i = 0; i < 200; ++i) {
        engine.input.set_axis("Mouse ScrollWheel", 1);
        engine.tick(kDt);
    }
    EXPECT_FLOAT_EQ(c.distance, 1.5f);
}

TEST_F(ChaseCameras, VariantTurnsOnLeftButtonAndOrbitsCubeOnMiddle) {
    auto& c = cam.add_component<TankCamera>();
    auto& cube = engine.create_object("Cube");
    // Cube and target stand far apart, so the final position shows clearly which of them the
    // camera circled.
    cube.transform().set_position(Vec3(0, 0, 100));
    target.transform().set_position(Vec3(-50, 0, 0));
    c.Target = &target;
    c.cube = &cube;
    engine.tick(kDt);
    engine.input.set_axis("Mouse X", 1);
    engine.tick(kDt);
    EXPECT_EQ(c.x, 0) << "no button: no orbit";

    // Left button: the orbit of the regular step turns the yaw, but the chase step of the
    // late step places the camera.
    engine.input.set_mouse_button(0, true);
    engine.input.set_axis("Mouse X", 1);
    engine.tick(kDt);
    // Released so that the next tick is driven by the middle button alone.
    engine.input.set_mouse_button(0, false);
    EXPECT_FLOAT_EQ(c.x, 1 * 50 * 0.02f);
    // The orbit put it 3.5 above the target; the chase then went halfway to 5.5 above.
    EXPECT_NEAR(cam.transform().position().y, (3.5f + 5.5f) / 2, 1e-3f);

    // Middle button: the orbit around the cube comes after the chase and wins.
    engine.input.set_mouse_button(2, true);
    engine.input.set_axis("Mouse X", 1);
    engine.tick(kDt);
    // The second degree adds to the one from the left button: both orbits share the same yaw.
    EXPECT_FLOAT_EQ(c.x, 2 * 50 * 0.02f);
    const Quat r = euler(c.y, c.x, 0);
    expect_vec(cam.transform().position(), r * Vec3(0, 3.5f, -5) + Vec3(0, 0, 100),
               "around the cube");
}

TEST_F(ChaseCameras, WithoutTargetTheyTakeThePlayerTanksGunElseTurretElseHull) {
    struct Case {
        bool gun, turret;
        const char* expected;
    };
    // The gun is preferred, then the turret, then the tank's own object.
    const Case cases[] = {{true, true, "Gun"}, {false, true, "Turret"}, {false, false, "Hull"}};
    for (const Case& k : cases) {
        // A separate engine for each case keeps the earlier case's tank from being found.
        Engine e{EngineConfig{}};
        auto& hull = e.create_object("Hull");
        auto& turret = e.create_object("Turret");
        auto& gun = e.create_object("Gun");
        turret.transform().set_parent(&hull.transform());
        gun.transform().set_parent(&turret.transform());
        auto& tank = hull.add_component<Tank>();
        // The three nodes exist in every case and only the tank's fields differ, so the choice is
        // shown to follow the fields and not the object tree.
        if (k.gun) tank.MainGun = &gun;
        if (k.turret) tank.Turret = &turret;
        hull.add_component<TankPlayer>(); // IsMine unset: the cameras take it anyway
        auto& c2 = e.create_object("Cam2").add_component<TankCamera2>();
        auto& c1 = e.create_object("Cam1").add_component<TankCamera>();
        e.tick(kDt);
        ASSERT_TRUE(c2.Target);
        EXPECT_EQ(c2.Target->name, k.expected);
        ASSERT_TRUE(c1.Target);
        EXPECT_EQ(c1.Target->name, k.expected);
        // The orbit centre stays the hull even where the camera's target is the gun or turret.
        EXPECT_EQ(c2.tank.get(), &hull.transform()) << "the orbit centre is the marker's transform";
    }
}

#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "game/battle/fire_rotate_control.hpp"
#include "game/battle/ptxz.hpp"

#include <gtest/gtest.h>

namespace {

TEST(MouseGunMount, ElevationFollowsTheMouseInsideItsBandAndSnapsBackOutside) {
    struct Case {
        float pitch;    // world pitch of the elevating part before the frame
        float expected; // after one frame with the mouse moving up
    };
    const float dt = 1.0f / 120;
    const float step = 1 * dt * 50; // Mouse Y 1, default Speed 50
    const Case cases[] = {
        {340, 340 - step}, // 20 up: inside, follows the mouse upward
        {3, 3 - step},     // 3 down: inside
        {320, 330},        // beyond 30 up: held at 30 up
        {10, 5},           // beyond 5 down: held at 5 down
    };
    for (const Case& c : cases) {
        zk::Engine engine{zk::EngineConfig{}};
        auto& mount = engine.create_object("Mount");
        auto& part = engine.create_object("Elevation");
        part.transform().set_parent(&mount.transform(), false);
        auto& control = mount.add_component<Fire_RotateControl>();
        control.FireRotateX = &part;
        part.transform().set_euler_angles({c.pitch, 0, 0});
        engine.input.set_axis("Mouse X", 2);
        engine.input.set_axis("Mouse Y", 1);
        engine.tick(dt);
        EXPECT_NEAR(part.transform().euler_angles().x, c.expected, 1e-3f) << "from " << c.pitch;
        EXPECT_NEAR(mount.transform().euler_angles().y, 2 * dt * 50, 1e-3f)
            << "the mount turns with Mouse X";
        EXPECT_TRUE(engine.input.cursor_locked);
    }
}

/// A camera straight above a turret, so the pointer's screen position maps to a ground point.
class PointerTurret : public ::testing::Test {
  protected:
    PointerTurret() {
        zk::Screen::set_size(1280, 720);
        cam.tag = "MainCamera";
        cam.add_component<zk::Camera>();
        cam.transform().set_position({0, 21, 0});
        cam.transform().set_euler_angles({90, 0, 0});
        turret.transform().set_position({0, 1, 0});
    }
    zk::Engine engine{zk::EngineConfig{}};
    zk::GameObject& cam = engine.create_object("Camera");
    zk::GameObject& turret = engine.create_object("Turret");
    const float dt = 1.0f / 120;
};

TEST_F(PointerTurret, TurnsTowardThePointAtItsRate) {
    auto& laying = turret.add_component<ptxz>();
    engine.input.set_mouse_position({1280, 360}); // right edge: a ground point along +x
    engine.tick(dt);
    EXPECT_NEAR(turret.transform().euler_angles().y, 720 * dt, 1e-3f);
    for (int i = 0; i < 30; ++i)
        engine.tick(dt);
    EXPECT_NEAR(turret.transform().euler_angles().y, 90, 1e-2f);
    EXPECT_NEAR(turret.transform().euler_angles().x, 0, 1e-3f)
        << "the goal is raised to the turret's height";
    EXPECT_FLOAT_EQ(laying.InitLocalRotY, 0);
}

TEST_F(PointerTurret, IsHeldAtTheEdgeOfItsYawBand) {
    auto& laying = turret.add_component<ptxz>();
    laying.Limit = 30;
    engine.input.set_mouse_position({0, 360}); // left edge: a ground point along -x
    for (int i = 0; i < 60; ++i)
        engine.tick(dt);
    EXPECT_NEAR(zk::delta_angle(0, turret.transform().euler_angles().y), -30, 1e-3f);
}

} // namespace

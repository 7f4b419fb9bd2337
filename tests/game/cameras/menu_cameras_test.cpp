// The menu and showcase cameras: the pinch zoom's steps and limits, the pitch limit
// every orbit shares, the wheel zoom, the drag orbit and the turning model.

#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"
#include "game/cameras/menu_cameras.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {
constexpr float kDt = 1.0f / 120.0f;

std::vector<Touch> two_fingers(float spread, TouchPhase phase = TouchPhase::Moved) {
    return {Touch{0, {500 - spread / 2, 300}, {0, 0}, phase}, Touch{1, {500 + spread / 2, 300}, {0, 0}, phase}};
}
} // namespace

TEST(CameraMenu, SpreadingStepsDownToTheNearestZoomAndPinchingOnlyBackToFive) {
    Engine engine{EngineConfig{}};
    auto& target = engine.create_object("Tank");
    auto& cam = engine.create_object("Cam").add_component<CameraMenu>();
    cam.target = &target.transform();
    engine.tick(kDt);
    ASSERT_FLOAT_EQ(cam.distance, 10);
    float spread = 100;
    for (int i = 0; i < 30; ++i) {
        engine.input.set_touches(two_fingers(spread += 10));
        engine.tick(kDt);
    }
    EXPECT_FLOAT_EQ(cam.distance, 1) << "0.5 a frame down to maxdistance";
    for (int i = 0; i < 30; ++i) {
        engine.input.set_touches(two_fingers(spread -= 10));
        engine.tick(kDt);
    }
    EXPECT_FLOAT_EQ(cam.distance, 5) << "pinching in stops at mindistance, never back to 10";
    EXPECT_NEAR(distance(cam.transform().position(), target.transform().position()), 5, 1e-3f);
}

TEST(MenuCameras, PitchIsHeldAt80AndYawIsNeverWrapped) {
    Engine engine{EngineConfig{}};
    auto& target = engine.create_object("Tank");
    auto& a = engine.create_object("A").add_component<CameraMenu>();
    auto& b = engine.create_object("B").add_component<cameraaround>();
    auto& c = engine.create_object("C").add_component<MouseOrbit2>();
    a.target = b.target = c.target = &target.transform();
    engine.tick(kDt);
    a.y = b.y = c.y = 85;
    a.x = b.x = c.x = 400;
    engine.tick(kDt);
    for (float y : {a.y, b.y, c.y}) EXPECT_FLOAT_EQ(y, 80);
    for (float x : {a.x, b.x, c.x}) EXPECT_FLOAT_EQ(x, 400);
}

TEST(CameraAround, TheWheelZoomsByItsShareOfTheDistanceAndADragOrbits) {
    Engine engine{EngineConfig{}};
    auto& target = engine.create_object("Tank");
    auto& cam = engine.create_object("Cam").add_component<cameraaround>();
    cam.target = &target.transform();
    engine.tick(kDt);
    engine.input.set_axis("Mouse ScrollWheel", 0.1f);
    engine.tick(kDt);
    EXPECT_NEAR(cam.distance, 5.4f, 1e-5f);
    for (int i = 0; i < 20; ++i) {
        engine.input.set_axis("Mouse ScrollWheel", 0.5f);
        engine.tick(kDt);
    }
    EXPECT_FLOAT_EQ(cam.distance, 5) << "held within [5, 20]";
    // Without the button, mouse movement does nothing; with it, the camera orbits.
    const float x0 = cam.x;
    engine.input.set_axis("Mouse X", 1);
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(cam.x, x0);
    engine.input.set_mouse_button(0, true);
    engine.input.set_axis("Mouse X", 1);
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(cam.x, x0 + 250 * 0.02f);
    // Looking at the target from `distance` behind it, raised by targetHeight.
    const Vec3 aim = target.transform().position() + Vec3(0, cam.targetHeight, 0);
    EXPECT_NEAR(distance(cam.transform().position(), aim), cam.distance, 1e-3f);
}

TEST(Rotateobject, TurnsBySpeedEverySecondAboutItsVerticalAxis) {
    Engine engine{EngineConfig{}};
    auto& model = engine.create_object("Model").add_component<Rotateobject>();
    model.speed = 30;
    engine.tick(kDt);
    const float start = model.transform().euler_angles().y;
    for (int i = 0; i < 120; ++i) engine.tick(kDt);
    EXPECT_NEAR(std::fmod(model.transform().euler_angles().y - start + 360, 360), 30, 0.6f);
}

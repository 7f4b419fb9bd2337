/*
 * Checks how Camera maps world points to screen pixels and back, and which cameras the static
 * queries return. The parameterised cases make a round trip: a point is projected, then cast back
 * both as a ray and as a world point, so no expected pixels have to be written down. A separate
 * test pins exact pixels for a simple view. Projection depends on the static Screen size, so the
 * projection tests set it before they use a camera.
 */
#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

struct CameraCase {
    // Becomes the suffix of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    Vec3 position;
    Vec3 euler;
    // Viewport as x, y, width and height in fractions of the screen; {0, 0, 1, 1} is all of it.
    Vec4 rect;
    bool orthographic;
    Vec3 point;
};

class CameraProjection : public ::testing::TestWithParam<CameraCase> {
protected:
    void SetUp() override { Screen::set_size(1280, 720); }
    Engine engine{EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
};

// Takes away the part of v that runs along the ray and measures what is left. This needs a
// direction of unit length. It treats the ray as an endless line, so a point behind the origin can
// also give zero; the caller checks the side separately.
float distance_to_ray(const Ray& r, const Vec3& p) {
    const Vec3 v = p - r.origin;
    return length(v - r.direction * dot(v, r.direction));
}

TEST_P(CameraProjection, ScreenPointCastBackPassesThroughTheWorldPoint) {
    const CameraCase& c = GetParam();
    auto& go = engine.create_object("Cam");
    go.transform().set_position(c.position);
    go.transform().set_euler_angles(c.euler);
    auto& cam = go.add_component<Camera>();
    cam.rect = c.rect;
    cam.orthographic = c.orthographic;

    const Vec3 s = cam.world_to_screen_point(c.point);
    // z is the depth in front of the camera.
    EXPECT_NEAR(s.z, dot(c.point - c.position, go.transform().forward()), 1e-3f);
    const Ray ray = cam.screen_point_to_ray(s);
    // The tolerance grows with depth because float error does. In the "far" case the depth is
    // about 431, which allows about 0.43 units.
    EXPECT_LT(distance_to_ray(ray, c.point), 1e-3f * std::max(1.0f, s.z));
    EXPECT_GT(dot(c.point - ray.origin, ray.direction), 0) << "the point is ahead along the ray";
    // Here the depth in s.z matters: it picks the one point on the ray, so the original point
    // itself must come back.
    const Vec3 back = cam.screen_to_world_point(s);
    EXPECT_LT(distance(back, c.point), 2e-3f * std::max(1.0f, s.z));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraProjection,
    ::testing::Values(CameraCase{"ahead", {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, false, {0, 0, 10}},
                      CameraCase{"off_axis", {0, 2, -5}, {10, 30, 0}, {0, 0, 1, 1}, false, {4, -1, 12}},
                      CameraCase{"rolled", {3, 1, 2}, {-20, 200, 35}, {0, 0, 1, 1}, false, {-6, 4, -9}},
                      CameraCase{"viewport", {0, 6, -19}, {12, 0, 0}, {0.5f, 0.25f, 0.5f, 0.5f}, false, {2, 1, 3}},
                      CameraCase{"far", {0, 0, 0}, {0, 45, 0}, {0, 0, 1, 1}, false, {300, 20, 310}},
                      CameraCase{"ortho", {0, 10, 0}, {90, 0, 0}, {0, 0, 1, 1}, true, {1.5f, 0, -2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Camera, PixelsCountFromTheBottomLeftOfTheScreen) {
    Screen::set_size(1280, 720);
    Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
    auto& cam = engine.create_object("Cam").add_component<Camera>();
    // With 90 degrees the half height of the view equals the depth, so at depth 10 a point 10
    // units up lies exactly on the edge.
    cam.field_of_view = 90;
    // Straight ahead is the middle; up and right in the world are up and right on screen.
    const Vec3 mid = cam.world_to_screen_point({0, 0, 10});
    EXPECT_NEAR(mid.x, 640, 1e-3f);
    EXPECT_NEAR(mid.y, 360, 1e-3f);
    EXPECT_NEAR(mid.z, 10, 1e-4f);
    const Vec3 up_right = cam.world_to_screen_point({10, 10, 10});
    // With a 90 degree vertical view, 45 degrees up is the top edge.
    EXPECT_NEAR(up_right.y, 720, 1e-2f);
    // Pixels are square: 10 units right covers the same 360 pixels as 10 units up, which gives
    // 1000 and not the right edge at 1280.
    EXPECT_NEAR(up_right.x, 640 + 360, 1e-2f);
    EXPECT_LT(cam.world_to_screen_point({0, 0, -5}).z, 0) << "behind the camera";
    // A resize changes the pixels, not the view.
    Screen::set_size(640, 360);
    EXPECT_NEAR(cam.world_to_screen_point({0, 0, 10}).x, 320, 1e-3f);
    Screen::set_size(1280, 720);
}

TEST(Camera, MainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
    // Created first and enabled, so a lookup that ignored tags would return this one.
    auto& untagged = engine.create_object("Plain");
    untagged.add_component<Camera>();
    auto& a = engine.create_object("A");
    a.tag = "MainCamera";
    auto& cam_a = a.add_component<Camera>();
    auto& b = engine.create_object("B");
    b.tag = "MainCamera";
    auto& cam_b = b.add_component<Camera>();

    EXPECT_EQ(Camera::main(), &cam_a);
    cam_a.set_enabled(false);
    EXPECT_EQ(Camera::main(), &cam_b);
    // Deactivating the object must count the same as disabling the component, as was done for the
    // first camera.
    b.set_active(false);
    EXPECT_EQ(Camera::main(), nullptr) << "an untagged camera is never the main one";
}

TEST(Camera, CamerasDrawInDepthOrder) {
    Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
    auto& front = engine.create_object("Front").add_component<Camera>();
    // The depths run against the order of creation, so the expected list can only come from
    // sorting.
    front.depth = 5;
    auto& back = engine.create_object("Back").add_component<Camera>();
    back.depth = -1;
    auto& off = engine.create_object("Off").add_component<Camera>();
    off.set_enabled(false);
    EXPECT_EQ(Camera::all_cameras(), (std::vector<Camera*>{&back, &front}));
}

} // namespace

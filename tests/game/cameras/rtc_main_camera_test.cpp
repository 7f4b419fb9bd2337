/*
 * Checks a chase camera that either orbits a tank or sits on its gun marker. SetTarget hands it
 * the tank and looks for the marker, ChangeCamera then switches the mode at once, and a tick moves
 * the rig and eases speed and field of view. The rig carries the chase component while the camera
 * itself is on a child object.
 */
#include "engine/core/engine.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "game/cameras/rtc_main_camera.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

constexpr float kDt = 1.0f / 120.0f;

/// A rig (chase camera with a camera child) and a tank with a body and, on request, a
/// gun marker on its barrel.
class ShowcaseChase : public ::testing::Test {
  protected:
    // The lens needs its parent and its Camera before the chase component is added, because the
    // chase looks for a camera among its children as soon as it wakes. Gravity is off so that the
    // tank does not fall during a tick.
    void SetUp() override {
        lens.transform().set_parent(&rig.transform());
        lens.add_component<Camera>().field_of_view = 60;
        chase = &rig.add_component<RTC_MainCamera>();
        tank.transform().set_position(Vec3(5, 0, 5));
        tank.transform().set_euler_angles(Vec3(0, 30, 0));
        tank.add_component<Rigidbody>().use_gravity = false;
        barrel.transform().set_parent(&tank.transform());
        barrel.transform().set_local_position(Vec3(0, 2, 3));
    }
    Engine engine{EngineConfig{}};
    GameObject& rig = engine.create_object("Rig");
    GameObject& lens = engine.create_object("Lens");
    GameObject& tank = engine.create_object("Tank");
    GameObject& barrel = engine.create_object("Barrel");
    RTC_MainCamera* chase = nullptr;
};

} // namespace

TEST_F(ShowcaseChase, CameraButtonCyclesOrbitAndGunViews) {
    ASSERT_EQ(chase->cam.get(), lens.get_component<Camera>())
        << "found among its children at wake-up";
    // The marker must be on the barrel before SetTarget, which is when gunCam is filled.
    barrel.add_component<RTC_GunCamera>();
    chase->SetTarget(&tank);
    EXPECT_EQ(chase->gunCam.get(), barrel.get_component<RTC_GunCamera>());
    EXPECT_NEAR(chase->orbitX, 30, 1e-3f) << "the orbit starts behind the tank";

    struct Step {
        CameraMode mode;
        int count;
        Transform* parent;
        float fov;
    };
    // The switch count is 1 in the gun view and wraps to 0 in orbit. The third row shows that
    // leaving the gun view keeps it available.
    const Step steps[] = {{CameraMode::FPS, 1, &barrel.transform(), 65},
                          {CameraMode::ORBIT, 0, nullptr, 50},
                          {CameraMode::FPS, 1, &barrel.transform(), 65}};
    for (const Step& s : steps) {
        chase->ChangeCamera();
        EXPECT_EQ(chase->cameraMode, s.mode);
        EXPECT_EQ(chase->cameraSwitchCount, s.count);
        EXPECT_EQ(rig.transform().parent(), s.parent);
        EXPECT_FLOAT_EQ(chase->targetFieldOfView, s.fov);
    }
    // Holds because the last row above ended in the gun view.
    EXPECT_NEAR(distance(rig.transform().position(), barrel.transform().position()), 0, 1e-4f)
        << "the gun view sits on the marker";
}

TEST_F(ShowcaseChase, TankWithoutGunMarkerStaysInOrbit) {
    chase->SetTarget(&tank);
    for (int i = 0; i < 3; ++i) {
        chase->ChangeCamera();
        EXPECT_EQ(chase->cameraMode, CameraMode::ORBIT);
        EXPECT_EQ(chase->cameraSwitchCount, 0) << "the gun view is skipped";
        EXPECT_EQ(rig.transform().parent(), nullptr);
    }
}

TEST_F(ShowcaseChase, OrbitPlacementSpeedAndFieldOfViewEase) {
    chase->SetTarget(&tank);
    chase->orbitY = 95; // above the limit
    // Ten units per second is 10 * 3.6 = 36 km/h, the value the speed eases toward.
    tank.get_component<Rigidbody>()->velocity = tank.transform().forward() * 10.0f;
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(chase->orbitY, 80);
    const Quat r = euler(80, 30, 0);
    // Uses the tank's position after the tick, since the tank has a velocity and may have moved.
    const Vec3 want = r * Vec3(0, 10, -10) + tank.transform().position();
    EXPECT_NEAR(distance(rig.transform().position(), want), 0, 1e-3f);
    EXPECT_GT(chase->speed, 0) << "eases toward 36 km/h";
    EXPECT_LT(chase->speed, 36);
    // 60 - 10 * 5 / 120 gives about 59.58 after one frame.
    EXPECT_NEAR(lens.get_component<Camera>()->field_of_view, 60 + (50 - 60) * 5 * kDt, 1e-3f);
}

/*
 * Spawns the player tank template on a flat box, lets it settle, and then measures what the hull,
 * tracks, turret and gun do while simulated time runs. The engine advances only through hold(),
 * which writes the stick, ticks a number of fixed frames and returns the summed turn. Tests take
 * their starting values first, call hold(), and then read the transforms and the tracks component
 * again. The turret test leaves the stick at zero and turns a camera instead.
 */
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/joystick.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_paota.hpp"
#include "game/battle/tank_tracks_controller.hpp"
#include "game/weapons/weapon_controller.hpp"

#include <gtest/gtest.h>

#include <iostream>

namespace {

/// The player tank template on flat ground, driven through a joystick.
class PlayerTankOnGround : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& ground = engine.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        // The box is 1 unit thick and centred at -0.5, so its top face lies at height 0.
        ground.add_component<zk::BoxCollider>().size = {400, 1, 400};
        stick = &engine.create_object("Joystick").add_component<zk::Joystick>();
        tank_object = engine.spawn_template("PlayerTank");
        // A fatal failure in SetUp also keeps the test body from running, which is why the tests
        // use these pointers without checking them again.
        ASSERT_NE(tank_object, nullptr);
        tank_object->transform().set_position({0, 1.2f, 0});
        tracks = tank_object->get_component<PlayerTracksController>();
        ASSERT_NE(tracks, nullptr);
        tracks->joystick = stick;
        hold(0, 0, 1.5f); // settle on the suspension
    }
    /// Holds the stick for a while; returns how far the hull turned meanwhile, degrees.
    float hold(float horizontal, float vertical, float seconds) {
        // The values stay on the stick after the call returns, so letting go takes another hold
        // with zeros.
        stick->horizontal = horizontal;
        stick->vertical = vertical;
        float turned = 0;
        // Adding 0.5 rounds to the nearest tick count: 1.5 s at 60 ticks a second is 90, even if
        // the division comes out slightly below it and would be cut to 89.
        for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i) {
            const float yaw = hull().euler_angles().y;
            engine.tick(dt);
            // Summed tick by tick, so a turn of more than half a circle is not folded back as a
            // single first-to-last difference would be.
            turned += zk::delta_angle(yaw, hull().euler_angles().y);
        }
        return turned;
    }
    zk::Transform& hull() { return tank_object->transform(); }
    float mean_rpm() const {
        return (tracks->leftTrackMiddleRPM + tracks->rightTrackMiddleRPM) / 2;
    }

    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content"}};
    zk::Joystick* stick = nullptr;
    zk::GameObject* tank_object = nullptr;
    PlayerTracksController* tracks = nullptr;
    const float dt = 1.0f / 60;
};

TEST_F(PlayerTankOnGround, TemplateHasItsPartsWired) {
    int colliders = 0;
    // A search from position 0 backwards can match only at the start of the name, so this counts
    // direct children whose names begin with the prefix.
    for (zk::Transform* c : hull().children())
        if (c->game_object().name.rfind("Collider_", 0) == 0) {
            ++colliders;
            EXPECT_TRUE(c->game_object().get_component<zk::WheelCollider>()->is_grounded)
                << c->game_object().name;
        }
    EXPECT_EQ(colliders, 16);
    EXPECT_EQ(tracks->wheelsCount, 16);
    EXPECT_EQ(tracks->leftTrackUpperWD.size(), 3u);
    auto* tank = tank_object->get_component<Tank>();
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->paoguan.get(), tank_object->get_component<Tank_paota>());
    EXPECT_TRUE(tank->weapon);
    EXPECT_NEAR(tank_object->get_component<zk::Rigidbody>()->mass, 20000, 1);
    // The dot product is the cosine of the tilt, so a tolerance of 0.001 allows about 2.6 degrees.
    EXPECT_NEAR(zk::dot(hull().up(), zk::kUp), 1, 1e-3f) << "rests level";
    EXPECT_LT(tracks->CurrentSpeed(), 0.2f);
    EXPECT_FALSE(tank_object->transform().find("Exhaust")->game_object().active_self())
        << "no smoke without input";
}

TEST_F(PlayerTankOnGround, FullThrottleDrivesForwardAndNoInputStops) {
    const zk::Vec3 start = hull().position();
    // The heading is taken before driving, so the distance below is measured along the original
    // direction even if the hull turns on the way.
    const zk::Vec3 forward = hull().forward();
    const zk::Material& track = tracks->leftTrack->get_component<zk::Renderer>()->materials.front();
    const zk::Vec2 offset0 = track.get_texture_offset(zk::Material::kMainTex);
    const float wheel0 = tracks->leftTrackWheelData[3].wheelTransform->local_euler_angles().x;
    hold(0, 1, 5);
    const float moved = zk::dot(hull().position() - start, forward);
    const float kmh = tracks->CurrentSpeed();
    const float rim_kmh = TankTracksController::RPMtoKMPH(0.4f, mean_rpm());
    std::cout << "[ measured ] 5 s full throttle: " << moved << " m, " << kmh
              << " km/h, mean wheel rpm " << mean_rpm() << " (rim " << rim_kmh << " km/h)\n";
    EXPECT_GT(moved, 10);
    // The allowed sideways drift grows with the distance: 20 m forward permits 1 m to the side.
    EXPECT_LT(std::abs(zk::dot(hull().position() - start, hull().right())), 0.05f * moved)
        << "straight ahead";
    EXPECT_GT(kmh, 15);
    // The tolerance is a tenth of the hull's speed, so wheels that slip or spin freely fail here
    // even when the tank is fast enough.
    EXPECT_NEAR(rim_kmh, kmh, 0.1f * kmh) << "the wheels roll with the hull";
    EXPECT_NE(track.get_texture_offset(zk::Material::kMainTex), offset0) << "the tracks scroll";
    EXPECT_NE(tracks->leftTrackWheelData[3].wheelTransform->local_euler_angles().x, wheel0)
        << "the wheels turn";
    EXPECT_TRUE(tank_object->transform().find("Exhaust")->game_object().active_self());

    hold(0, 0, 4);
    std::cout << "[ measured ] after 4 s without input: " << tracks->CurrentSpeed() << " km/h\n";
    EXPECT_LT(tracks->CurrentSpeed(), 0.3f);
    EXPECT_FALSE(tank_object->transform().find("Exhaust")->game_object().active_self());
}

TEST_F(PlayerTankOnGround, SteeringAloneTurnsOnTheSpot) {
    const zk::Vec3 start = hull().position();
    const float turned = hold(1, 0, 3);
    std::cout << "[ measured ] 3 s steering right: " << turned << " degrees, drift "
              << zk::distance(hull().position(), start) << " m\n";
    EXPECT_GT(turned, 45);
    EXPECT_LT(turned, 3 * 90) << "a tank turns, it does not spin";
    EXPECT_LT(zk::distance(hull().position(), start), 1.0f);
    EXPECT_GT(zk::dot(hull().up(), zk::kUp), 0.95f) << "stays on its tracks";
    // This turn starts from whatever rotation the first one left, so the 20 degrees to the left
    // are net of any remaining swing to the right.
    EXPECT_LT(hold(-1, 0, 2), -20) << "and back the other way";
}

} // namespace

namespace {

TEST_F(PlayerTankOnGround, TurretFollowsTheCameraAndTheGunStaysInItsBand) {
    auto& cam = engine.create_object("Main Camera");
    auto& camera = cam.add_component<zk::Camera>();
    auto* laying = tank_object->get_component<Tank_paota>();
    laying->main = &camera;
    cam.transform().set_euler_angles({30, 90, 0}); // far down and to the right
    zk::Transform& turret = *hull().find("Turret");
    zk::Transform& gun = *hull().find("Turret/MainGun");
    const float yaw0 = turret.local_euler_angles().y;
    hold(0, 0, 1);
    // One second is 60 ticks of half a degree, 30 of the 90 degrees asked for, so the turret is
    // still on its way when it is measured.
    EXPECT_NEAR(zk::delta_angle(yaw0, turret.local_euler_angles().y), 0.5f * 60, 0.6f)
        << "half a degree a frame";
    EXPECT_NEAR(gun.local_euler_angles().x, 10, 1e-2f) << "held at 10 down";
    cam.transform().set_euler_angles({-30, 90, 0});
    hold(0, 0, 0.1f);
    // Six ticks take the gun from 10 down to 4 up, 14 degrees, so its pitch is not bound to the
    // turret's half-degree step. Euler angles read back from 0 to 360, hence 356.
    EXPECT_NEAR(gun.local_euler_angles().x, 360 - 4, 1e-2f) << "held at 4 up";
}

} // namespace

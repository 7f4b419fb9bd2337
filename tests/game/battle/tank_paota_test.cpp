/*
 * Lays a turret and a gun on a free camera and checks their angles after a counted number of
 * frames. On each tick the component takes the camera's yaw and pitch as goals, turns the turret
 * by one fixed step the shorter way round, and sets the gun's pitch within a band relative to the
 * hull. The sound plays while the turret turns. Without a camera it leaves everything as it is.
 */
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "game/battle/tank_paota.hpp"

#include <gtest/gtest.h>

namespace {

/// A hull with a turret and a gun under it, laid on a free camera.
class TurretLaying : public ::testing::Test {
  protected:
    TurretLaying() {
        // The hull is turned so that world and local yaw differ by 30; mixing them up would show
        // in the results.
        hull.transform().set_euler_angles({0, 30, 0});
        turret.transform().set_parent(&hull.transform(), false);
        gun.transform().set_parent(&turret.transform(), false);
        gun.transform().set_local_position({0, 0.2f, 1});
        sound = &turret.add_component<zk::AudioSource>();
        sound->clip = "engine";
        // Silent from the start, so a playing sound can only come from the turret turning.
        sound->play_on_awake = false;
        camera = &cam.add_component<zk::Camera>();
        laying = &hull.add_component<Tank_paota>();
        laying->paota = sound;
        laying->main = camera;
        laying->turret = &turret.transform();
        laying->gun = &gun.transform();
    }
    // Takes yaw first, whereas the Euler vector has pitch first.
    void aim(float yaw, float pitch) { cam.transform().set_euler_angles({pitch, yaw, 0}); }
    float turret_yaw() const { return turret.transform().euler_angles().y; }
    float gun_local_pitch() const {
        const float p = gun.transform().local_euler_angles().x;
        // Folds the 0 to 360 reading into a signed angle: 356 becomes -4.
        return p > 180 ? p - 360 : p;
    }

    // Must stay above the object references: members are initialised in declaration order, and
    // those call into the engine.
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content"}};
    zk::GameObject& hull = engine.create_object("Hull");
    zk::GameObject& turret = engine.create_object("Turret");
    zk::GameObject& gun = engine.create_object("Gun");
    zk::GameObject& cam = engine.create_object("Camera");
    zk::AudioSource* sound = nullptr;
    zk::Camera* camera = nullptr;
    Tank_paota* laying = nullptr;
    const float dt = 1.0f / 120;
};

TEST_F(TurretLaying, OneFrameTurnsTheTurretOneStepOrNotAtAll) {
    struct Case {
        float camera_offset; // camera yaw minus turret yaw
        float turned;        // turret yaw change after one frame
        bool sound;
    };
    // A step is 0.5 degrees. A goal 0.4 away is left alone, as stepping would overshoot it. 181 to
    // the right is 179 to the left, so the turret steps left.
    const Case cases[] = {
        {0.4f, 0, false},                   // inside one step of the goal
        {-0.4f, 0, false}, {180, 0, false}, // exactly opposite: no side is shorter
        {10, 0.5f, true},  {-10, -0.5f, true}, {179, 0.5f, true}, {181, -0.5f, true},
    };
    for (const Case& c : cases) {
        turret.transform().set_local_euler_angles({0, 0, 0});
        sound->stop();
        aim(30 + c.camera_offset, 0);
        engine.tick(dt);
        EXPECT_NEAR(zk::delta_angle(30, turret_yaw()), c.turned, 1e-3f)
            << "camera offset " << c.camera_offset;
        EXPECT_EQ(sound->is_playing(), c.sound) << "camera offset " << c.camera_offset;
        // The goal is stored even in the cases where the turret stays put.
        EXPECT_FLOAT_EQ(laying->turretRotTarget, zk::wrap_degrees(30 + c.camera_offset));
    }
}

TEST_F(TurretLaying, TheStepIsPerFrameNotPerSecond) {
    aim(30 + 90, 0);
    for (int i = 0; i < 120; ++i)
        engine.tick(dt);
    EXPECT_NEAR(turret_yaw(), 30 + 60, 0.05f) << "0.5 degrees a frame at 120 frames a second";
    // The remaining 30 degrees need about 60 frames; the other 60 show that the turret does not
    // swing past the goal and back.
    for (int i = 0; i < 120; ++i)
        engine.tick(dt);
    EXPECT_NEAR(zk::delta_angle(turret_yaw(), 120), 0, 0.5f)
        << "the turret settles within a step of the goal";
}

TEST_F(TurretLaying, GunPitchIsHeldToItsBandRelativeToTheHull) {
    struct Case {
        float hull_pitch, camera_pitch, local_pitch;
    };
    // Each row follows from camera pitch minus hull pitch, held between -4 and 10. For the last
    // one, 10 - (-6) = 16 is cut to 10.
    const Case cases[] = {
        {0, 20, 10},  // down limit
        {0, -20, -4}, // up limit
        {0, 5, 5},    {0, -3, -3},
        {8, 0, -4},   // nose-down hull: a level gun is 8 up relative to it, held at 4 up
        {-6, 10, 10}, // nose-up hull: 10 down in the world is 16 down locally
    };
    for (const Case& c : cases) {
        hull.transform().set_euler_angles({c.hull_pitch, 30, 0});
        aim(30, c.camera_pitch);
        // One tick is enough even for the jump from 10 to -4 between the first two rows, since the
        // pitch is set and not stepped.
        engine.tick(dt);
        EXPECT_NEAR(gun_local_pitch(), c.local_pitch, 1e-3f)
            << "hull " << c.hull_pitch << " camera " << c.camera_pitch;
        EXPECT_NEAR(zk::delta_angle(0, gun.transform().local_euler_angles().y), 0, 1e-3f);
    }
}

TEST_F(TurretLaying, NothingMovesWithoutTheCamera) {
    // Angles other than zero, so that a reset to the neutral pose would be noticed as well.
    turret.transform().set_local_euler_angles({0, 12, 0});
    gun.transform().set_local_euler_angles({7, 0, 0});
    laying->main = nullptr;
    engine.tick(dt);
    EXPECT_NEAR(turret.transform().local_euler_angles().y, 12, 1e-4f);
    EXPECT_NEAR(gun_local_pitch(), 7, 1e-4f);
    EXPECT_FALSE(sound->is_playing());
}

} // namespace

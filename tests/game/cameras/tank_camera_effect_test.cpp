/*
 * Checks camera shake from its source to a node that shows it. A shake sets a force from its
 * direction and its distance to the source; each frame the force decays and an oscillating offset
 * is worked out from it. Static calls reach whichever source is registered, and that registration
 * outlives an engine, so it is cleared after each test.
 */
#include "engine/core/engine.hpp"
#include "game/cameras/tank_camera_effect.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace zk;

namespace {

constexpr float kDt = 1.0f / 120.0f;

class CameraShake : public ::testing::Test {
  protected:
    void TearDown() override { CameraEffects::CameraFX = nullptr; }
    TankCameraEffect& make_source(const char* name) {
        return engine.create_object(name).add_component<TankCameraEffect>();
    }
    Engine engine{EngineConfig{}};
};

} // namespace

TEST_F(CameraShake, AmplitudeFallsLinearlyWithDistanceToNothingAtRange) {
    auto& fx = make_source("Shaker");
    struct Case {
        float distance;
        float expected_y;
    };
    // The force is the direction reversed and scaled by 1 - distance / 100: at 50 that is -0.5. At
    // 150 it is held at 0 and does not change sign.
    const Case cases[] = {{0, -1}, {50, -0.5f}, {99, -0.01f}, {100, 0}, {150, 0}};
    for (const Case& c : cases) {
        // The leftover 7 on all axes would show up in x and z if the new shake were added instead
        // of replacing it.
        fx.forcePower = Vec3(7); // a new shake replaces the current amplitude
        fx.Shake(Vec3(0, 1, 0), Vec3(0, 0, c.distance));
        EXPECT_FLOAT_EQ(fx.forcePower.x, 0) << "at " << c.distance;
        EXPECT_NEAR(fx.forcePower.y, c.expected_y, 1e-6f) << "at " << c.distance;
        EXPECT_FLOAT_EQ(fx.forcePower.z, 0) << "at " << c.distance;
    }
}

TEST_F(CameraShake, LastStartedSourceTakesStaticShakesAndDecays) {
    CameraEffects::Shake(Vec3(0, 1, 0), Vec3(0)); // nothing registered: nothing happens
    auto& first = make_source("First");
    auto& second = make_source("Second");
    second.transform().set_position(Vec3(0, 0, 50));
    EXPECT_EQ(CameraEffects::Offset(), Vec3(0));
    engine.tick(kDt);
    ASSERT_EQ(CameraEffects::CameraFX.get(), &second);

    // The point is equally far from both sources, so only the first one's zero force shows who
    // took the shake: -2 * (1 - 25 / 100) = -1.5.
    CameraEffects::Shake(Vec3(0, 2, 0), Vec3(0, 0, 25)); // 25 from the second source
    EXPECT_EQ(first.forcePower, Vec3(0));
    EXPECT_FLOAT_EQ(second.forcePower.y, -1.5f);

    engine.tick(kDt);
    const float decayed = -1.5f * (1 - 5 * kDt);
    EXPECT_NEAR(second.forcePower.y, decayed, 1e-5f)
        << "decays by a factor of (1 - 5 dt) per frame";
    // The offset uses the force after this frame's decay, about -1.44, and the time after the
    // tick.
    EXPECT_NEAR(second.PositionShaker.y, std::cos(80 * engine.time.time) * decayed, 1e-5f);
    EXPECT_EQ(CameraEffects::Offset(), second.PositionShaker);
    // Two more seconds shrink the force to about 0.00005, below the tolerance.
    for (int i = 0; i < 240; ++i)
        engine.tick(kDt);
    EXPECT_NEAR(second.forcePower.y, 0, 1e-4f);
}

TEST_F(CameraShake, GunSightNodeAddsOffsetToItsStartPosition) {
    auto& hull = engine.create_object("Hull");
    hull.transform().set_position(Vec3(100, 0, 0));
    auto& sight = engine.create_object("Sight");
    sight.transform().set_parent(&hull.transform());
    sight.transform().set_local_position(Vec3(0, 1, 2));
    sight.add_component<TankCameraFPS>();
    engine.tick(kDt);
    EXPECT_EQ(sight.transform().local_position(), Vec3(0, 1, 2)) << "no source: the node stays put";

    auto& fx = make_source("Shaker");
    fx.set_enabled(false);
    CameraEffects::CameraFX = &fx;
    fx.PositionShaker = Vec3(0.1f, -0.2f, 0);
    engine.tick(kDt);
    // A second tick shows that the offset does not pile up: y stays 1 - 0.2 = 0.8 and does not
    // drop to 0.6.
    engine.tick(kDt);
    const Vec3 p = sight.transform().local_position();
    EXPECT_FLOAT_EQ(p.x, 0.1f);
    EXPECT_FLOAT_EQ(p.y, 0.8f);
    EXPECT_FLOAT_EQ(p.z, 2);
}

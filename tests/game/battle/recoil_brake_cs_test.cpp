/*
 * Simulates one shot for a player tank and one for another tank, and samples the barrel's slide
 * for a second. The recoil component finds the weapon controller on the first tick, watches the
 * shot flag of its launcher, slides the barrel out, clears the flag and brings the barrel back.
 * The hierarchy and the launcher link must therefore stand before that tick, and the flag is
 * raised after it.
 */
#include "engine/core/engine.hpp"
#include "game/battle/recoil_brake_cs.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Recoil, OneShotSlidesTheBarrelOutAndBack) {
    struct Case {
        bool player;
        zk::Vec3 axis; // direction the barrel slides
    };
    // Isplayer selects the axis: backwards along local z for the player, along local y otherwise.
    for (const Case c : {Case{true, {0, 0, -1}}, Case{false, {0, 1, 0}}}) {
        zk::Engine engine{zk::EngineConfig{}};
        auto& tank = engine.create_object("Tank");
        auto& controller = tank.add_component<WeaponController>();
        auto& barrel = engine.create_object("Barrel");
        barrel.transform().set_parent(&tank.transform(), false);
        const zk::Vec3 rest{0, 1.5f, 2};
        barrel.transform().set_local_position(rest);
        auto& recoil = barrel.add_component<Recoil_Brake_CS>();
        recoil.Isplayer = c.player;
        auto& muzzle = engine.create_object("Muzzle");
        muzzle.transform().set_parent(&barrel.transform(), false);
        auto& launcher = muzzle.add_component<WeaponLauncher>();
        controller.WeaponLauncher = &launcher;

        const float dt = 1.0f / 120;
        engine.tick(dt);
        ASSERT_EQ(recoil.WeaponController.get(), &controller) << "found under the hierarchy's root";
        EXPECT_EQ(recoil.Default_Position, rest);

        // Raising the flag directly keeps ammunition and firing intervals out of the test.
        launcher.shoot = true;
        float deepest = 0, flag_cleared_at = -1, previous = 0, back_at = -1;
        bool monotonic_out = true, monotonic_back = true;
        for (int frame = 1; frame <= 120; ++frame) {
            engine.tick(dt);
            const float t = frame * dt;
            const float out = zk::dot(barrel.transform().local_position() - rest, c.axis);
            // True only on the one frame where the cleared flag is first seen.
            const bool clearing = flag_cleared_at < 0 && !launcher.shoot;
            if (clearing) flag_cleared_at = t;
            if (flag_cleared_at < 0 && out < previous - 1e-6f) monotonic_out = false;
            // The frame that ends the slide runs the first return step fully back.
            if (flag_cleared_at >= 0 && !clearing && out > previous + 1e-6f) monotonic_back = false;
            // The exact comparison works only if the return ends by restoring the rest position
            // itself, not a value near it.
            if (back_at < 0 && flag_cleared_at >= 0 && out == 0) back_at = t;
            deepest = std::max(deepest, out);
            previous = out;
        }
        EXPECT_NEAR(deepest, 0.2f, 1e-3f);
        EXPECT_NEAR(flag_cleared_at, 0.25f, 2.5f * dt)
            << "the launcher's shot flag is cleared when the slide ends";
        // Out and back take 0.70 s, about frame 84 of 120, so the remaining frames also show that
        // the barrel stays at rest.
        EXPECT_NEAR(back_at, 0.25f + 0.45f, 3 * dt);
        EXPECT_TRUE(monotonic_out);
        EXPECT_TRUE(monotonic_back);
        EXPECT_EQ(barrel.transform().local_position(), rest);
        EXPECT_FALSE(recoil.Brake_Flag || recoil.Return_Flag);
    }
}

} // namespace

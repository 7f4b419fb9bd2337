/*
 * Checks that two interface images turn opposite to a tank, one by the turret's yaw relative to
 * the hull and the other by the hull's heading in the world. Both components read the same tank on
 * each tick and write the z angle of their own image.
 */
#include "engine/core/engine.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/turret_indicators.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TurretIndicators, ImagesTurnAgainstTheTurretAndTheHull) {
    zk::Engine engine{zk::EngineConfig{}};
    auto& hull = engine.create_object("Tank");
    auto& tank = hull.add_component<Tank>();
    auto& turret = engine.create_object("Turret");
    turret.transform().set_parent(&hull.transform(), false);
    tank.Turret = &turret;
    // The angles differ on purpose: the turret's world yaw is 110, so an image that used it would
    // show 250 and not the expected 320.
    hull.transform().set_euler_angles({0, 70, 0});
    turret.transform().set_local_euler_angles({0, 40, 0});

    auto& hud = engine.create_object("Hud");
    auto& turret_image = engine.create_object("TurretImage").add_component<zk::Image>();
    auto& hull_image = engine.create_object("HullImage").add_component<zk::Image>();
    auto& turret_shown = hud.add_component<paota_xuanzhuan>();
    turret_shown.rotationx = &tank;
    turret_shown.tankrotation = &turret_image;
    auto& hull_shown = hud.add_component<tank_xuanzhuan>();
    hull_shown.rotationx = &tank;
    hull_shown.tankrotation = &hull_image;

    engine.tick(1.0f / 120);
    EXPECT_NEAR(turret_image.transform().local_euler_angles().z, 360 - 40, 1e-3f)
        << "turret yaw relative to the hull";
    EXPECT_NEAR(hull_image.transform().local_euler_angles().z, 360 - 70, 1e-3f)
        << "hull heading in the world";

    // The turret moves after the link is cut; an image still following it would go to 350.
    turret_shown.rotationx = nullptr;
    turret.transform().set_local_euler_angles({0, 10, 0});
    engine.tick(1.0f / 120);
    EXPECT_NEAR(turret_image.transform().local_euler_angles().z, 360 - 40, 1e-3f)
        << "without a tank the image stays";
}

} // namespace

/*
 * Fires each shell template from a launcher at a two-part target and checks how much damage
 * arrives, which part receives it and that the shell's effect appears; a separate test checks that
 * the weapon effect templates load. Hit loggers on the hull and on the turret above it collect
 * damage through the reflected ApplyDamage message, so the test reads the numbers the target
 * received. The engine is ticked before the shot and again after it, since the flight and the
 * blast happen inside ticks.
 */
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/weapons/damage_carriers.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/object_pool.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

namespace {

class TemplateHitLog : public zk::Component {
  public:
    std::vector<int> damage;
    void ApplyDamage(const DamagePack& p) { damage.push_back(p.Damage); }
};

} // namespace

ZK_REFLECT(TemplateHitLog, zk::Component) {
    t.message("ApplyDamage", &TemplateHitLog::ApplyDamage);
}

namespace {

constexpr float kDt = 1.0f / 100;

struct ShellCase {
    const char* name;
    const char* effect;
    int lo, hi;            // the range hits are drawn from (upper bound included here)
    // Damage also reaches the part on its own object (1.2 m above the hull's centre):
    // neither kind does, the blast's damage reaching only the part struck.
    bool reachesTheTurret;
};

class ShellTemplates : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellTemplates, FiredFromALauncherTheShellDamagesAsItsKindSays) {
    const ShellCase& c = GetParam();
    zk::set_console_log(false);
    WeaponSystem::Pool = nullptr;
    zk::Engine engine(
        zk::EngineConfig{std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content", 7, true});
    const zk::GameObject* shell = engine.find_template(c.name);
    ASSERT_NE(shell, nullptr);

    auto& target = engine.create_object("Target");
    target.transform().set_position({0, 0, 40});
    // The hull is 1.2 high and 6 deep, so its front face is at z = 37 and its top at y = 0.6. The
    // turret box spans y 0.8 to 1.6, so a level shot from the origin meets only the hull.
    target.add_component<zk::BoxCollider>().size = {3, 1.2f, 6};
    auto& body = target.add_component<zk::Rigidbody>();
    body.mass = 20000;
    // With gravity on, the hull would fall out of the line of fire during the 1.1 s before the
    // shot.
    body.use_gravity = false;
    target.add_component<TemplateHitLog>();
    auto& turret = engine.create_object("Turret");
    turret.transform().set_parent(&target.transform(), false);
    turret.transform().set_local_position({0, 1.2f, 0});
    turret.add_component<zk::BoxCollider>().size = {2, 0.8f, 2};
    turret.add_component<TemplateHitLog>();

    auto& gun = engine.create_object("Gun");
    gun.transform().set_position({0, 0, 0});
    auto& launcher = gun.add_component<WeaponLauncher>();
    launcher.Spread = 0;
    launcher.Missile = const_cast<zk::GameObject*>(shell);
    for (int i = 0; i < 110; ++i)
        engine.tick(kDt);
    launcher.Shoot();
    bool boom = false;
    for (int i = 0; i < 60; ++i) {
        engine.tick(kDt);
        // Checked after each tick and remembered, because an effect that has already gone by the
        // last tick must still count.
        boom = boom || engine.find(c.effect) != nullptr;
    }

    const auto& hull = target.get_component<TemplateHitLog>()->damage;
    // Must hold before hull[0] is read, and also rules out a second hit from the same shell.
    ASSERT_EQ(hull.size(), 1u);
    EXPECT_GE(hull[0], c.lo);
    EXPECT_LE(hull[0], c.hi);
    EXPECT_EQ(turret.get_component<TemplateHitLog>()->damage.size(), c.reachesTheTurret ? 1u : 0u);
    EXPECT_TRUE(boom) << "the detonation effect appears";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShellTemplates,
                         ::testing::Values(ShellCase{"Shell_AP", "Explosion_Small", 40, 60, false},
                                           ShellCase{"Shell_HE", "Explosion_Large", 20, 30, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EffectTemplates, EveryWeaponEffectLoads) {
    zk::set_console_log(false);
    zk::Engine engine(
        zk::EngineConfig{std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content", 1, true});
    for (const char* name : {"MuzzleFlash", "Explosion_Small", "Explosion_Large", "ShellCase",
                             "ShellMark", "Splash_Large", "Splash_Small"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(engine.find_template(name), nullptr);
    }
}

} // namespace

/*
 * Tests the simple gun from both ends: what its shell's blast does to units, and how often a held
 * button makes it fire. TankWeapon copies an inactive shell template, and the blast tells friend
 * from foe by the layer that each unit takes from its team. Time passes only through run and
 * engine.tick, and both tests count on the 0.01 s step.
 */
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/ai/team.hpp"
#include "game/weapons/simple_gun.hpp"

#include <gtest/gtest.h>

namespace {

constexpr float kDt = 1.0f / 100;

class SimpleGun : public ::testing::Test {
  protected:
    void SetUp() override { zk::set_console_log(false); }
    void run(float seconds) {
        // The small slack absorbs rounding in the summed time, so run(1) makes 100 steps and not
        // 101.
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }
    /// A hidden shell template: a weightless ball bursting for `damage` over 3 m.
    zk::GameObject& shell_template(int damage) {
        auto& go = engine.create_object("Shell");
        go.add_component<zk::Rigidbody>().use_gravity = false;
        go.add_component<zk::SphereCollider>().radius = 0.1f;
        auto& s = go.add_component<shell>();
        s.damage = damage;
        s.exlosionRadius = 3;
        s.explosionForce = 100;
        // Hidden before any tick, so the template neither moves nor bursts, and can be told from
        // the fired copies by its active flag.
        go.set_active(false);
        return go;
    }
    Unit& unit(const std::string& name, zk::Vec3 at, Team team, int health) {
        auto& go = engine.create_object(name);
        // The layer decides whom a blast reaches, so it has to match the team.
        go.layer = LayerManager::LayerOf(team);
        go.transform().set_position(at);
        go.add_component<zk::BoxCollider>().size = {2, 2, 2};
        auto& u = go.add_component<Unit>();
        u.health = health;
        return u;
    }
    zk::Engine engine{zk::EngineConfig{}};
};

TEST_F(SimpleGun, TheBlastDestroysAUnitWhenTheDamageReachesItsHealth) {
    struct Case {
        int damage, health;
        bool destroyed;
        int left;
    };
    // Damage equal to health destroys, 30 against 30; one point less, 29, leaves the unit at 1.
    for (const Case& c : {Case{30, 30, true, 0}, Case{29, 30, false, 1}}) {
        SCOPED_TRACE(c.damage);
        zk::Ref<Unit> foe = &unit("Foe", {0, 0, 10}, Team::Red, c.health);
        // About 1.8 units from the foe, well inside the blast radius of 3, so only its layer can
        // spare it.
        zk::Ref<Unit> ally = &unit("Ally", {1.5f, 0, 11}, Team::Green, c.health);
        auto& gunObject = engine.create_object("Gun");
        auto& gun = gunObject.add_component<TankWeapon>();
        gun.shell = &shell_template(c.damage);
        gun.shootPower = 30;
        gun.Init(Team::Green);
        engine.tick(kDt);
        gun.Shoot();
        run(1);
        EXPECT_EQ(!foe, c.destroyed);
        if (foe) {
            EXPECT_EQ(foe->curHealth, c.left);
        }
        ASSERT_TRUE(ally) << "its own team's layer is not in the blast";
        EXPECT_EQ(ally->curHealth, c.health);
        // Both cases share one engine, so the objects are cleared and a tick lets the removal take
        // effect; a leftover foe would stand in the next shell's way.
        engine.destroy(gunObject);
        if (foe) engine.destroy(foe->game_object());
        engine.destroy(ally->game_object());
        engine.tick(kDt);
    }
}

TEST_F(SimpleGun, HoldingTheButtonFiresAtTheGunsRateAndEveryAttemptResetsTheTimer) {
    auto& tankObject = engine.create_object("Shooter");
    auto& gun = tankObject.add_component<TankWeapon>();
    gun.shell = &shell_template(10);
    gun.shootPower = 20;
    gun.shootCoolDown = 0.5f;
    auto& tank = tankObject.add_component<TankShoot>();
    // With 0.01 s steps the fourth attempt after a shot comes at 0.48 s, still inside the gun's
    // 0.5 s, and the fifth at 0.60 s.
    tank.ShootCoolDown = 0.11f;
    engine.input.set_mouse_button(0, true);
    run(3);
    int shells = 0;
    for (auto* s : engine.find_objects_of_type<shell>())
        shells += s->game_object().active_self() ? 1 : 0;
    // Attempts every 0.12 s; after a shot the gun is ready again for the fifth attempt,
    // so shots lie 0.6 s apart (0.5 s would give six in three seconds).
    EXPECT_EQ(shells, 5);
    EXPECT_EQ(tank.curHealth, 100);
    // Nothing here calls Init on the gun, so the tank component has to have passed its team on.
    EXPECT_EQ(gun.enemyLayer, LayerManager::GetEnemyLayer(Team::Green));
}

} // namespace

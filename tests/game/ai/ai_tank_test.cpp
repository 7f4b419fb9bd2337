/*
 * Ticks a real engine at 60 Hz to check how an AITank picks an enemy, drives, turns and fires, and
 * how a Unit dies from damage. The fixture builds the ground, a tank body with its gun and an
 * inactive shell shape; a test then adds the AITank through unit() and its targets through enemy()
 * before the first tick. Shots are inferred from the number of objects named Shell, compared
 * before and after a tick. The hit point test uses none of this and makes a fresh engine for each
 * case.
 */
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/ai/ai_tank.hpp"
#include "game/ai/team.hpp"
#include "game/weapons/simple_gun.hpp"

#include <gtest/gtest.h>

namespace {

// Also turns speeds into distance per frame: 6 m/s is 6 / 60 = 0.1 m.
constexpr float kDt = 1.0f / 60;

/// Static ground 120 x 120 m, a green light tank at the origin with its gun, and
/// enemies made on request.
class AITankTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        auto& ground = engine.create_object("Ground");
        // The box is 1 m thick, so a centre at -0.5 puts its top at y = 0.
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<zk::BoxCollider>().size = {120, 1, 120};
        shell_shape = &engine.create_object("Shell"); // a bare projectile: counted, never bursts
        shell_shape->set_active(false);
        make_body();
    }
    // Points body and gun at a new tank and leaves the earlier one in the engine, so a test that
    // loops destroys its own body before the next round.
    void make_body() {
        body = &engine.create_object("Light");
        body->layer = LayerManager::LayerOf(Team::Green);
        body->add_component<zk::BoxCollider>().size = {2, 1.5f, 3};
        body->add_component<zk::Rigidbody>().is_kinematic = true;
        gun = &body->add_component<TankWeapon>();
        gun->shell = shell_shape;
        // With no cooldown, a shot that fails to come is down to the range test and not to a gun
        // still reloading.
        gun->shootCoolDown = 0;
    }
    void TearDown() override { zk::set_console_log(true); }

    // Adds the AITank last, so the gun and the optional agent are already on the body when it
    // starts.
    AITank& unit(float attack, float stopping, bool agent) {
        if (agent) {
            // A light tank brakes hard: it halts within a few decimetres of where it stops.
            auto& nav = body->add_component<zk::NavMeshAgent>();
            nav.speed = 6;
            nav.acceleration = 60;
        }
        AITank& ai = body->add_component<AITank>();
        ai.team = Team::Green;
        ai.enemySearchRange = 60;
        // Both ends of each range are equal, so the random draw has a single outcome and tests can
        // compare distances exactly.
        ai.attackRange = ISRange(attack, attack);
        ai.stoppingDistance = ISRange(stopping, stopping);
        ai.rotateSpeed = 2;
        ai.AICoreTimerInterval = 1;
        return ai;
    }
    zk::GameObject& enemy(const std::string& name, const zk::Vec3& at, Team team) {
        auto& go = engine.create_object(name);
        go.layer = LayerManager::LayerOf(team);
        go.transform().set_position(at);
        go.add_component<zk::BoxCollider>().size = {2, 1.5f, 3};
        go.add_component<zk::Rigidbody>().is_kinematic = true;
        return go;
    }
    // Copies share the name of the shell shape, so the shape itself is left out by address. Empty
    // slots in the object list are skipped.
    int shells() const {
        int n = 0;
        for (const auto& o : engine.objects())
            if (o && o.get() != shell_shape && o->name == "Shell") ++n;
        return n;
    }
    int shots_in(int frames) {
        const int before = shells();
        for (int i = 0; i < frames; ++i) engine.tick(kDt);
        return shells() - before;
    }

    // The engine owns the objects; the raw pointers below only borrow them.
    zk::Engine engine{zk::EngineConfig{{}, 3, true}};
    zk::GameObject* body = nullptr;
    TankWeapon* gun = nullptr;
    zk::GameObject* shell_shape = nullptr;
};

// The tank starts 30 m from Red, so it has to drive before its 12 m attack range or 6 m stopping
// distance matters. The loop covers 20 s and ties each new shell to the distance at the start of
// its frame.
TEST_F(AITankTest, DrivesToItsStoppingDistanceAndFiresOnlyInsideTheAttackRange) {
    AITank& ai = unit(12, 6, true);
    ai.AICoreTimerInterval = 0.5f;
    enemy("Ally", {0, 0, -8}, Team::Green); // nearer, but on its own team
    auto& red = enemy("Red", {30, 0, 0}, Team::Red);
    int shots_outside = 0, shots = 0;
    float nearest = 1e9f;
    for (int i = 0; i < 60 * 20; ++i) {
        const float d = zk::distance(red.transform().position(), body->transform().position());
        const int before = shells();
        engine.tick(kDt);
        nearest = std::min(nearest, d);
        // The limit works out as 12 + 0.1 + 0.001 = 12.101 m. Written as a negated less-than, the
        // test would also count a NaN distance as outside.
        if (shells() > before) {
            ++shots;
            // The tank may close in by one frame of driving during the tick.
            if (!(d < 12.0f + 6 * kDt + 1e-3f)) ++shots_outside;
        }
    }
    EXPECT_EQ(ai.enemy.get(), &red);
    // Bits 16 and 17, the red and blue layers. The green layer is not in the mask, so the nearer
    // Ally is never a candidate.
    EXPECT_EQ(ai.enemyLayer, 0x30000u);
    EXPECT_EQ(gun->enemyLayer, 0x30000u) << "its gun aims its shells at the same teams";
    EXPECT_GT(shots, 0);
    EXPECT_EQ(shots_outside, 0);
    const float d = zk::distance(red.transform().position(), body->transform().position());
    EXPECT_LE(d, 6.0f);
    EXPECT_GT(d, 5.0f) << "it stops at the drawn stopping distance, not on the enemy";
    // Taken over the whole run, so a tank that drove too close and then came back would still
    // fail.
    EXPECT_GT(nearest, 5.0f);
    EXPECT_FALSE(body->get_component<zk::NavMeshAgent>()->has_path);
}

// Without an agent the distance stays exactly as placed. In the case {8, 14, 8} the stopping
// distance is cut to 8, and 8 < 8 fails, so no shot falls; the tank still turns, because the
// stopping test includes its edge. At 7.9 both hold.
TEST_F(AITankTest, DistancesAtTheirEdgesStopAndTurnButDoNotFire) {
    struct Case {
        float attack, stopping, distance;
        float expected_sd;
        bool fires;
    };
    const Case cases[] = {
        {10, 10, 10, 10, false},   // exactly at the attack distance: no shot (strict test)
        {10, 10, 9.5f, 10, true},  // inside it
        {8, 14, 8, 8, false},      // a stopping distance above the attack one uses the attack one
        {8, 14, 7.9f, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        make_body();
        AITank& ai = unit(c.attack, c.stopping, false);
        zk::GameObject& red = enemy("Red", {c.distance, 0, 0}, Team::Red);
        // The unit draws curAR and curSD in this first tick, so they are read only after it.
        engine.tick(kDt);
        EXPECT_FLOAT_EQ(ai.curAR, c.attack);
        EXPECT_FLOAT_EQ(ai.curSD, c.expected_sd);
        EXPECT_EQ(shots_in(30) > 0, c.fires);
        // The enemy lies along +x, a quarter turn from the starting heading. Half a second need
        // not complete the turn, so more than one degree is enough.
        EXPECT_GT(body->transform().euler_angles().y, 1) << "within the stopping distance it turns to face the enemy";
        EXPECT_EQ(body->transform().position(), zk::Vec3(0)) << "without an agent it never drives";
        engine.destroy(*body);
        engine.destroy(red);
        // Destroys take effect at the end of a frame; without this tick the old enemy could still
        // be found in the next round.
        engine.tick(kDt);
    }
}

TEST_F(AITankTest, OfTwoEnemiesAtOneDistanceTheFirstFoundIsTakenAndAnEmptySearchKeepsIt) {
    AITank& ai = unit(5, 5, false);
    auto& first = enemy("Blue", {0, 0, 20}, Team::Blue);
    enemy("Red", {0, 0, -20}, Team::Red);
    engine.tick(kDt);
    EXPECT_EQ(ai.enemy.get(), &first);
    // At 200 m Blue is beyond the 60 m search range, and with Red destroyed the next search comes
    // back empty.
    first.transform().set_position({0, 0, 200});
    engine.destroy(*engine.find("Red"));
    engine.tick(kDt);
    // Called directly, so a search is certain to have run before the check.
    ai.SearchEnemy();
    EXPECT_EQ(ai.enemy.get(), &first) << "an old target outside the sphere remains";
}

TEST(UnitHitPoints, DamageAtLeastTheRemainingPointsDestroysTheUnitWithItsEffect) {
    zk::set_console_log(false);
    struct Case {
        int damage;
        bool destroyed;
        int left;
    };
    // Out of 30 points, 29 damage leaves 1, 30 leaves exactly 0 and already kills, and 45
    // overshoots. The last column is compared only for the survivor.
    const Case cases[] = {{29, false, 1}, {30, true, 0}, {45, true, 0}};
    for (const auto& c : cases) {
        zk::Engine engine{zk::EngineConfig{}};
        auto& effect = engine.create_object("Smoke");
        auto& go = engine.create_object("Light");
        go.transform().set_position({3, 0, 4});
        Unit& u = go.add_component<Unit>();
        u.health = 30;
        u.deadEffect = &effect;
        // The reference turns false once the object is gone, so it can be tested after the tick,
        // when go and u may no longer be used.
        zk::Ref<zk::GameObject> alive(&go);
        engine.tick(kDt);
        EXPECT_EQ(u.curHealth, 30);
        u.ApplyDamage(c.damage);
        if (!c.destroyed) {
            EXPECT_EQ(u.curHealth, c.left);
        }
        engine.tick(kDt);
        EXPECT_EQ(!alive, c.destroyed) << c.damage;
        // The effect object itself stays at the origin under the same name, so only a Smoke at the
        // unit's position counts as a spawned copy.
        int smoke = 0;
        for (const auto& o : engine.objects())
            if (o && o->name == "Smoke" && o->transform().position() == zk::Vec3(3, 0, 4)) ++smoke;
        EXPECT_EQ(smoke, c.destroyed ? 1 : 0) << c.damage;
    }
    zk::set_console_log(true);
}

} // namespace

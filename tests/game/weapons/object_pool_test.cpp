/*
 * Follows spawned copies through the pool: handed out, put to rest, handed out again, and
 * destroyed instead when no pool exists. A template takes part only if it carries an ObjectPool
 * record, which its copies then carry too. Tests that need a pool call add_manager() first,
 * because its tick is what makes the pool known to WeaponSystem. Spawning goes either directly
 * through the pool or through WeaponSystem, which works with and without one.
 */
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/weapons/damage_manager.hpp"
#include "game/weapons/mover_bullet.hpp"
#include "game/weapons/object_pool.hpp"

#include "weapons_fixture.hpp"

#include <gtest/gtest.h>

namespace {

class Pooling : public WeaponsTest {
  protected:
    ObjectPoolManager& add_manager() {
        auto& go = engine.create_object("Pool");
        auto& m = go.add_component<ObjectPoolManager>();
        go.add_component<WeaponSystemManager>();
        // The managers wake during this tick; before it, WeaponSystem::Pool cannot be relied on to
        // point at the new pool.
        engine.tick(kDt);
        return m;
    }
    /// A hidden projectile template: a weightless ball driven by a mover.
    zk::GameObject& shot_template(bool pooled, float speed = 10) {
        auto& go = engine.create_object("Shot");
        // This record decides whether copies can be reused; without it a copy is made outside the
        // pool's list.
        if (pooled) go.add_component<ObjectPool>();
        auto& body = go.add_component<zk::Rigidbody>();
        body.use_gravity = false;
        go.add_component<zk::SphereCollider>().radius = 0.1f;
        auto& mover = go.add_component<MoverBullet>();
        mover.Speed = speed;
        mover.Lifetime = 2;
        // Done last, once all parts are in place, so the template itself never flies or uses up
        // its lifetime.
        go.set_active(false);
        return go;
    }
};

TEST_F(Pooling, ARestingCopyIsReusedAndThePoolGrowsByOne) {
    ObjectPoolManager& pool = add_manager();
    ASSERT_EQ(WeaponSystem::Pool.get(), &pool) << "the scene's manager is found at wake-up";
    zk::GameObject& tmpl = shot_template(true);
    zk::GameObject* first = pool.Instantiate(&tmpl, {1, 2, 3}, zk::Quat(1, 0, 0, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, &tmpl);
    EXPECT_TRUE(first->active_self());
    // Despite its name this puts the copy to rest: the object stays alive, switched off and ready
    // for the next request.
    first->get_component<ObjectPool>()->Destroying();
    EXPECT_FALSE(first->active_self());
    EXPECT_FALSE(first->get_component<ObjectPool>()->Active);

    // One copy rests and two are requested, so the first request reuses it and the second makes
    // the list grow from 1 to 2.
    zk::GameObject* again = pool.Instantiate(&tmpl, {5, 0, 0}, zk::Quat(1, 0, 0, 0));
    zk::GameObject* extra = pool.Instantiate(&tmpl, {6, 0, 0}, zk::Quat(1, 0, 0, 0));
    EXPECT_EQ(again, first) << "the resting copy is handed out again";
    EXPECT_NE(extra, first) << "none rests any more, so a new copy is made";
    EXPECT_EQ(pool.usedObject.size(), 2u);
    EXPECT_FLOAT_EQ(again->transform().position().x, 5);

    zk::GameObject& plain = shot_template(false);
    zk::GameObject* loose = pool.Instantiate(&plain, {0, 0, 0}, zk::Quat(1, 0, 0, 0));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->get_component<ObjectPool>(), nullptr);
    EXPECT_EQ(pool.usedObject.size(), 2u) << "a copy without a record never joins the pool";
}

// A reused copy must not keep the speed it reached in its earlier flight. The mover pointer stays
// valid throughout, because resting does not destroy the copy.
TEST_F(Pooling, ARespawnedProjectileStartsAgainAtItsStartingSpeed) {
    ObjectPoolManager& pool = add_manager();
    zk::GameObject& tmpl = shot_template(true);
    MoverBullet& proto = *tmpl.get_component<MoverBullet>();
    proto.SpeedMax = 100;
    proto.SpeedMult = 40;
    zk::GameObject* shot = pool.Instantiate(&tmpl, {0, 0, 0}, zk::Quat(1, 0, 0, 0));
    auto* mover = shot->get_component<MoverBullet>();
    run(0.5f);
    EXPECT_GT(mover->Speed, 25);
    // Even at the starting speed of 10, half a second covers about 5, so this bound checks the
    // direction of flight and not the acceleration.
    EXPECT_GT(shot->transform().position().z, 4) << "the body flies along its forward axis";

    shot->get_component<ObjectPool>()->Destroying();
    EXPECT_FLOAT_EQ(shot->transform().position().z, 0) << "back at its resting pose";
    zk::GameObject* again = pool.Instantiate(&tmpl, {0, 0, 0}, zk::Quat(1, 0, 0, 0));
    ASSERT_EQ(again, shot);
    EXPECT_FLOAT_EQ(mover->Speed, 10);
}

TEST_F(Pooling, APooledCopyReturnsAfterTheLifetimeItWasGiven) {
    ObjectPoolManager& pool = add_manager();
    zk::GameObject& tmpl = shot_template(true);
    // The last argument of 0.5 s takes the place of the mover's own lifetime of 2 s. The copy is
    // still active at 0.45 s and at rest by 0.55 s.
    zk::GameObject* shot = pool.Instantiate(&tmpl, {0, 0, 0}, zk::Quat(1, 0, 0, 0), 0.5f);
    run(0.45f);
    EXPECT_TRUE(shot->active_self());
    run(0.1f);
    EXPECT_FALSE(shot->active_self());
    EXPECT_FALSE(shot->destroyed()) << "pooled copies are never destroyed";
}

// No manager is added here, so a record on the template makes no difference. Both kinds of copy
// live for the mover's 2 s: present at 1.95 s, gone at 2.05 s.
TEST_F(Pooling, WithoutAPoolAProjectileIsDestroyedAfterItsLifetime) {
    for (bool record : {false, true}) {
        SCOPED_TRACE(record ? "template with a pool record" : "plain template");
        zk::GameObject& tmpl = shot_template(record);
        // Held as a Ref because the copy is really destroyed here, and a plain pointer could not
        // be tested afterwards.
        zk::Ref<zk::GameObject> shot = WeaponSystem::Spawn(&tmpl, {0, 0, 0}, zk::Quat(1, 0, 0, 0));
        ASSERT_TRUE(shot);
        run(1.95f);
        EXPECT_TRUE(shot);
        run(0.1f);
        EXPECT_FALSE(shot);
    }
}

TEST_F(Pooling, APooledKeeperGoesBackToItsPoolWhenItDies) {
    add_manager();
    auto& tmpl = engine.create_object("Crate");
    tmpl.add_component<ObjectPool>();
    tmpl.add_component<DamageManager>().HP = 10;
    tmpl.set_active(false);
    zk::GameObject* crate = WeaponSystem::Spawn(&tmpl, {0, 0, 0}, zk::Quat(1, 0, 0, 0));
    engine.tick(kDt);
    // The damage equals the 10 hit points, so the keeper dies at exactly 0. After the next tick
    // the crate is at rest, and a further Spawn must return the same object.
    crate->get_component<DamageManager>()->ApplyDamage(10);
    engine.tick(kDt);
    EXPECT_FALSE(crate->destroyed());
    EXPECT_FALSE(crate->active_self());
    EXPECT_EQ(WeaponSystem::Spawn(&tmpl, {0, 0, 0}, zk::Quat(1, 0, 0, 0)), crate);
}

} // namespace

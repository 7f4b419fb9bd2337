/*
 * Launches damage carriers at box-built targets and reads what arrived from the PackLog on each
 * part. A test sets the carrier's fields right after making it, before the next tick, then runs
 * the engine and compares the logged packs. Contact hits must give one pack to one receiver, while
 * a blast gives one to each collider it reaches, except the owner's own object and ignored tags.
 * The remaining tests cover the range of the drawn amount and the return of a pooled shell for
 * reuse.
 */
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/weapons/damage_carriers.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/mover_bullet.hpp"
#include "game/weapons/object_pool.hpp"

#include "weapons_fixture.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

class Carriers : public WeaponsTest {
  protected:
    zk::GameObject& part(const std::string& name, zk::GameObject* parent, zk::Vec3 local,
                         zk::Vec3 size) {
        auto& go = engine.create_object(name);
        // Parented before the position is set, so that `local` is measured from the parent.
        if (parent) go.transform().set_parent(&parent->transform(), false);
        go.transform().set_local_position(local);
        go.add_component<zk::BoxCollider>().size = size;
        go.add_component<PackLog>();
        return go;
    }
    /// A tank-like target: one body at the root, a hull box and two weak-spot boxes
    /// on child objects at x = -1 and x = +1.
    zk::GameObject& tank(const std::string& name, zk::Vec3 at) {
        auto& root = part(name, nullptr, at, {4, 1, 4});
        // The root holds the target's one body, so a hit on a child box can be passed on to the
        // root.
        auto& body = root.add_component<zk::Rigidbody>();
        body.use_gravity = false;
        body.mass = 100;
        part(name + "Left", &root, {-1, 1, 0}, {1, 1, 1});
        part(name + "Right", &root, {1, 1, 0}, {1, 1, 1});
        return root;
    }
    static const std::vector<DamagePack>& log(zk::GameObject& go) {
        return go.get_component<PackLog>()->packs;
    }
    /// A weightless ball with a carrier, flying along +z at 40 m/s.
    template <class C> C& projectile(zk::Vec3 at) {
        auto& go = engine.create_object("Shell");
        go.tag = "paodan";
        go.transform().set_position(at);
        auto& body = go.add_component<zk::Rigidbody>();
        body.use_gravity = false;
        go.add_component<zk::SphereCollider>().radius = 0.2f;
        auto& mover = go.add_component<MoverBullet>();
        mover.Speed = mover.SpeedMax = 40;
        mover.Lifetime = 5;
        // The carrier is returned with its default fuse and damage; the caller sets them before
        // the next tick.
        return go.add_component<C>();
    }
};

TEST_F(Carriers, AContactHitGoesToThePartStruckWhenItTakesHitsElseToItsBody) {
    struct Case {
        const char* what;
        zk::Vec3 from;
        const char* receiver;
        bool part_listens;
    };
    // The height picks the part struck. The hull box ends at y = 0.5, so a ball of radius 0.2
    // flying at y = 1 clears it and meets the right-hand box, whose front is at z = 9.5. At y = 0
    // it meets the hull at z = 8.
    const Case cases[] = {
        {"a weak spot with a receiver takes its own hit", {1, 1, 0}, "Target/TargetRight", true},
        {"a plain part passes it to the tank's body", {1, 1, 0}, "Target", false},
        {"the hull", {0, 0, 0}, "Target", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zk::GameObject& target = tank("Target", {0, 0, 10});
        zk::GameObject& right = *engine.find("Target/TargetRight");
        // Without its log the part has nothing that takes the hit, so the pack must turn up at the
        // root.
        if (!c.part_listens) engine.destroy(*right.get_component<PackLog>());
        zk::GameObject& shooter = engine.create_object("Shooter");
        Damage& shell = projectile<Damage>(c.from);
        shell.minDamge = shell.maxDamge = 50;
        shell.Owner = &shooter;
        // A Ref turns false once its object is gone. The plain reference `shell` must not be used
        // after the run, since the carrier is removed on impact.
        zk::Ref<zk::GameObject> flying = &shell.game_object();
        run(0.5f);
        zk::GameObject& got = *engine.find(c.receiver);
        ASSERT_EQ(log(got).size(), 1u);
        EXPECT_EQ(log(got)[0].Damage, 50) << "unscaled by the carrier";
        EXPECT_EQ(log(got)[0].Damage1, 0);
        EXPECT_EQ(log(got)[0].Owner.get(), &shooter);
        // Counts packs over all the logs in the scene, so a second pack sent to some other part
        // would show up too.
        int packs = 0;
        for (PackLog* l : engine.find_objects_of_type<PackLog>())
            packs += static_cast<int>(l->packs.size());
        EXPECT_EQ(packs, 1) << "one receiver per contact hit";
        EXPECT_FALSE(flying) << "the carrier is removed after it detonates";
        engine.destroy(target);
        engine.destroy(shooter);
        engine.tick(kDt);
    }
}

// The lower bound can be drawn and the upper cannot, so 50..51 gives just 50; equal bounds give
// that value. The amount is drawn again while the carrier flies, so sampling one carrier over 60
// ticks is enough to see 10, 11 and 12.
TEST_F(Carriers, TheDrawnAmountExcludesTheUpperBound) {
    struct Case {
        int lo, hi;
        std::set<int> allowed;
    };
    const Case cases[] = {{50, 50, {50}}, {50, 51, {50}}, {10, 13, {10, 11, 12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        Damage& d = projectile<Damage>({0, 50, 0});
        // A contact fuse, so the carrier does not go off during the sampling.
        d.HitedActive = true;
        d.minDamge = c.lo;
        d.maxDamge = c.hi;
        std::set<int> seen;
        for (int i = 0; i < 60; ++i) {
            engine.tick(kDt);
            // Inside class Damage the plain name means the class itself, so the field has to be
            // reached through DamageBase.
            seen.insert(d.DamageBase::Damage);
        }
        EXPECT_EQ(seen, c.allowed);
        engine.destroy(d.game_object());
    }
}

TEST_F(Carriers, ABlastReachesEachColliderOnceAndNeverTheShooter) {
    zk::GameObject& target = tank("Target", {0, 0, 0});
    zk::GameObject& shooter = tank("Shooter", {0, 0, -6});
    zk::GameObject& friendly = part("Friendly", nullptr, {0, 0, 6}, {1, 1, 1});
    friendly.tag = "Friend";
    engine.tick(kDt);

    // The blast hangs in the gap between the hulls, whose facing sides are at z = -2 and z = -4,
    // and touches neither. The target is therefore pushed towards +z and the shooter towards -z.
    Damage1& blast = projectile<Damage1>({0, 1.5f, -2.5f});
    blast.game_object().get_component<MoverBullet>()->Speed = 0;
    blast.Explosive = true;
    blast.DamageRadius = blast.ExplosionRadius = 30;
    blast.ExplosionForce = 5000;
    blast.DamageBase::Damage = 40;
    blast.Owner = &shooter;
    blast.IgnoreTag = {"Friend"};
    blast.HitedActive = false; // time fuse: goes off at once
    run(0.05f);

    // The parts lie at different distances from the blast and still log 40 each, so distance does
    // not reduce the damage here.
    for (const char* name : {"Target", "Target/TargetLeft", "Target/TargetRight",
                             "Shooter/ShooterLeft", "Shooter/ShooterRight"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(log(*engine.find(name)).size(), 1u);
        EXPECT_EQ(log(*engine.find(name))[0].Damage, 40);
    }
    EXPECT_TRUE(log(shooter).empty()) << "the shooter's own object is spared, its parts are not";
    EXPECT_TRUE(log(friendly).empty()) << "ignored tags are spared";
    EXPECT_GT(target.get_component<zk::Rigidbody>()->velocity.z, 0.1f)
        << "pushed away from the blast";
    EXPECT_LT(shooter.get_component<zk::Rigidbody>()->velocity.z, -0.1f);
}

TEST_F(Carriers, APooledShellGoesBackToItsPoolOnImpact) {
    auto& keeper = engine.create_object("Pool");
    keeper.add_component<ObjectPoolManager>();
    keeper.add_component<WeaponSystemManager>();
    // This tick lets the weapon system take up the pool manager before anything is spawned.
    engine.tick(kDt);
    zk::GameObject& target = tank("Target", {0, 0, 10});
    Damage& proto = projectile<Damage>({0, 0, 0});
    proto.game_object().add_component<ObjectPool>();
    proto.minDamge = proto.maxDamge = 7;
    // The prototype is switched off before a tick can run, so it does not fly or hit anything
    // itself; just the spawned shell does.
    proto.game_object().set_active(false);

    zk::GameObject* shot =
        WeaponSystem::Spawn(&proto.game_object(), {0, 0, 0}, zk::Quat(1, 0, 0, 0));
    run(0.5f);
    ASSERT_EQ(log(target).size(), 1u);
    EXPECT_EQ(log(target)[0].Damage, 7);
    EXPECT_FALSE(shot->destroyed());
    EXPECT_FALSE(shot->active_self());
    // Getting the same pointer back shows that the shell was reused and no new copy made.
    EXPECT_EQ(WeaponSystem::Spawn(&proto.game_object(), {0, 0, 0}, zk::Quat(1, 0, 0, 0)), shot);
}

} // namespace

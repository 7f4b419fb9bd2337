/*
 * Fires a WeaponLauncher in a small physics scene and follows what leaves the gun: projectiles,
 * muzzle flash and casing. build() sets up a shooter, a target straight ahead and an inactive
 * projectile template, and each test adjusts the launcher before calling Shoot(). Results are read
 * from the Damage components in flight and from the PackLog on each body. Only the last test adds
 * a pool manager; the others run with the null pool that the fixture sets.
 */
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/weapons/damage_carriers.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/mover_bullet.hpp"
#include "game/weapons/object_pool.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include "weapons_fixture.hpp"

#include <gtest/gtest.h>

namespace {

class Launching : public WeaponsTest {
  protected:
    // Makes a body that floats in place without gravity, is heavy enough to be hard to push, and
    // logs the damage packs it receives.
    zk::GameObject& box_body(const std::string& name, zk::Vec3 at, zk::Vec3 size) {
        auto& go = engine.create_object(name);
        go.transform().set_position(at);
        go.add_component<zk::BoxCollider>().size = size;
        auto& body = go.add_component<zk::Rigidbody>();
        body.use_gravity = false;
        body.mass = 1000;
        go.add_component<PackLog>();
        return go;
    }
    /// A shooter whose gun sits inside its own hull, facing +z, and a target ahead.
    void build() {
        // The hull spans z from -3 to 3 and the gun sits at z = 2.5, so a shell starts inside its
        // own tank's collider. The target's near face is at z = 22.
        shooter = &box_body("Shooter", {0, 0, 0}, {4, 2, 6});
        target = &box_body("Target", {0, 0, 25}, {4, 2, 6});
        auto& gun = engine.create_object("Gun");
        gun.transform().set_parent(&shooter->transform(), false);
        gun.transform().set_local_position({0, 0.5f, 2.5f});
        launcher = &gun.add_component<WeaponLauncher>();
        launcher->Spread = 0;

        missile = &engine.create_object("AP");
        missile->tag = "paodan";
        missile->add_component<zk::Rigidbody>().use_gravity = false;
        missile->add_component<zk::SphereCollider>().radius = 0.15f;
        auto& mover = missile->add_component<MoverBullet>();
        mover.Speed = mover.SpeedMax = 60;
        mover.Lifetime = 4;
        auto& carrier = missile->add_component<Damage>();
        // Equal bounds leave no room for a random roll, so a hit can be compared with exactly 35.
        carrier.minDamge = carrier.maxDamge = 35;
        // The template stays inactive so that it neither flies nor counts in flying(); Shoot()
        // sends out copies of it.
        missile->set_active(false);
        launcher->Missile = missile;
        run(1.1f); // past the first fire interval
    }
    // Counts projectiles in the air. The inactive template also carries Damage but is not found by
    // this search.
    int flying() const { return static_cast<int>(engine.find_objects_of_type<Damage>().size()); }
    static const std::vector<DamagePack>& hits(zk::GameObject& go) {
        return go.get_component<PackLog>()->packs;
    }

    zk::GameObject *shooter = nullptr, *target = nullptr, *missile = nullptr;
    WeaponLauncher* launcher = nullptr;
};

TEST_F(Launching, AShotFliesPastItsOwnHullAndHitsTheTargetForItsOwner) {
    build();
    launcher->Shoot();
    ASSERT_EQ(flying(), 1);
    auto* shot = engine.find_objects_of_type<Damage>()[0];
    EXPECT_EQ(shot->Owner.get(), shooter) << "the launcher's owner is the root of its hierarchy";
    EXPECT_EQ(shot->get_component<MoverBullet>()->Owner.get(), shooter);
    // The shell covers the 19.5 units from z = 2.5 to the target's face at 60 units a second, in
    // about 0.33 s, so 0.6 s is enough.
    run(0.6f);
    EXPECT_TRUE(hits(*shooter).empty()) << "the shell ignores its own tank's colliders";
    ASSERT_EQ(hits(*target).size(), 1u);
    EXPECT_EQ(hits(*target)[0].Damage, 35);
    EXPECT_EQ(hits(*target)[0].Owner.get(), shooter);
    EXPECT_EQ(flying(), 0);
}

TEST_F(Launching, TheFireIntervalDecidesWhetherAProjectileLeaves) {
    build();
    launcher->FireRate = 0.5f;
    launcher->Shoot();
    run(0.9f);
    launcher->Shoot();
    EXPECT_EQ(launcher->Ammo, 9) << "0.9 s after the first shot is refused";
    run(0.11f);
    launcher->Shoot();
    EXPECT_EQ(launcher->Ammo, 8) << "1.01 s after it fires";
    // The first shell has already landed and the second has just left, so hits and shells in
    // flight are added to count both.
    EXPECT_EQ(hits(*target).size() + static_cast<size_t>(flying()), 2u) << "two projectiles in all";
}

TEST_F(Launching, EveryBulletOfAShotSpreadsAndTheFlashAndCasingLiveTheirTime) {
    build();
    launcher->NumBullet = 4;
    launcher->Spread = 10;
    auto& flash = engine.create_object("Flash");
    flash.set_active(false);
    auto& casing = engine.create_object("Casing");
    casing.add_component<zk::Rigidbody>().use_gravity = false;
    casing.add_component<zk::SphereCollider>().radius = 0.05f;
    casing.layer = 3;
    casing.set_active(false);
    launcher->Muzzle = &flash;
    launcher->MuzzleLifeTime = 0.5f;
    launcher->Shell = &casing;
    launcher->ShellLifeTime = 1;
    launcher->Shoot();
    const auto shots = engine.find_objects_of_type<Damage>();
    ASSERT_EQ(shots.size(), 4u);
    int offAxis = 0;
    for (auto* s : shots) {
        const zk::Vec3 f = s->transform().forward();
        // Even a direction of (0.1, 0.1, 0.9) normalises to a z of about 0.988, so 0.95 leaves
        // some slack.
        EXPECT_GT(f.z, 0.95f) << "at most a tenth off per axis";
        if (f.z < 0.99999f) ++offAxis;
    }
    // The spread is random and one bullet may go nearly straight, so a single bullet off the axis
    // is enough.
    EXPECT_GT(offAxis, 0);
    zk::Ref<zk::GameObject> flashCopy = engine.find("Shooter/Gun/Flash");
    ASSERT_TRUE(flashCopy) << "the flash is a child of the launcher";
    zk::GameObject* casingCopy = nullptr;
    for (auto& go : engine.objects())
        if (go->name == "Casing" && go.get() != &casing) casingCopy = go.get();
    ASSERT_NE(casingCopy, nullptr);
    // The raw pointer is good only while the casing lives. The Ref turns false once the object is
    // destroyed, which the later checks rely on.
    zk::Ref<zk::GameObject> casingRef = casingCopy;
    run(0.1f);
    EXPECT_GT(casingCopy->get_component<zk::Rigidbody>()->velocity.z, 1) << "thrown out forward";
    // Now 0.55 s after the shot: past the flash's 0.5 s but short of the casing's 1 s. The next
    // run brings it to 1.05 s.
    run(0.45f);
    EXPECT_FALSE(flashCopy);
    EXPECT_TRUE(casingRef);
    run(0.5f);
    EXPECT_FALSE(casingRef);
}

TEST_F(Launching, PooledShotsComeFromTheSpawnNodesInTurn) {
    auto& keeper = engine.create_object("Pool");
    auto& pool = keeper.add_component<ObjectPoolManager>();
    keeper.add_component<WeaponSystemManager>();
    build();
    missile->add_component<ObjectPool>();
    std::vector<zk::GameObject*> nodes;
    for (float x : {-1.0f, 1.0f}) {
        auto& n = engine.create_object("Node");
        n.transform().set_parent(&launcher->transform(), false);
        n.transform().set_local_position({x, 0, 0});
        launcher->MissileOuter.emplace_back(&n);
        nodes.push_back(&n);
    }
    // The interval is now just over 0.02 s, so the 0.05 s run between shots lets each one fire.
    launcher->FireRate = 0.01f;
    std::vector<float> xs;
    for (int i = 0; i < 3; ++i) {
        launcher->Shoot();
        // Read before the next tick, while the newest shot is still at the node it left from.
        xs.push_back(pool.usedObject.back()->transform().position().x);
        run(0.05f);
    }
    EXPECT_FLOAT_EQ(xs[0], -1);
    EXPECT_FLOAT_EQ(xs[1], 1);
    EXPECT_FLOAT_EQ(xs[2], -1);
    // The oldest shot has flown 0.15 s, about 9 units, and is well short of the target, so no copy
    // was free for reuse.
    EXPECT_EQ(pool.usedObject.size(), 3u) << "all three still fly, so each needed a copy";
}

} // namespace

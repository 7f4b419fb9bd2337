// The battle scenes recycle their shells, shell marks, damage numbers and impact
// effects through the scene's pool: once the pools are warm, firing on makes no new
// object of any of them.

#include "engine/core/engine.hpp"
#include "game/battle/tank.hpp"
#include "game/weapons/object_pool.hpp"
#include "game/weapons/warfactory.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60;

/// Every object of the watched templates ever seen, and how many were made since reset.
struct Creations {
    std::vector<std::string> names;
    std::vector<zk::Ref<zk::GameObject>> seen;
    std::map<std::string, int> made;

    void scan(const zk::Engine& engine) {
        for (const auto& go : engine.objects()) {
            if (!go || go->destroyed()) continue;
            if (std::find(names.begin(), names.end(), go->name) == names.end()) continue;
            bool known = false;
            for (const auto& r : seen)
                known = known || r.get() == go.get();
            if (known) continue;
            seen.emplace_back(go.get());
            ++made[go->name];
        }
    }
};

} // namespace

TEST(BattlePools, EveryBattleSceneHasAPoolForTheWeapons) {
    zk::set_console_log(false);
    for (const char* scene : {"Battlefield", "TargetRange", "zolvek_duikang"}) {
        SCOPED_TRACE(scene);
        zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
        auto error = engine.load_scene_now(scene);
        ASSERT_FALSE(error) << error->text();
        engine.tick(kDt);
        ASSERT_TRUE(WeaponSystem::Pool) << "the weapon system found the scene's pool manager";
        EXPECT_EQ(WeaponSystem::Pool.get(), engine.find_object_of_type<ObjectPoolManager>());
    }
}

TEST(BattlePools, OnceWarmFiringOnMakesNoNewShellMarkNumberOrEffect) {
    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
    auto error = engine.load_scene_now("TargetRange");
    ASSERT_FALSE(error) << error->text();
    for (int i = 0; i < 60; ++i)
        engine.tick(kDt);
    ASSERT_TRUE(WeaponSystem::Pool);
    auto* gun =
        engine.find("PlayerTank/Turret/MainGun/Barrel/Muzzle")->get_component<WeaponLauncher>();
    Tank& target = *engine.find("Targets/Target1")->get_component<Tank>();
    target.HP = 1 << 30;
    engine.find("WarFactory")->get_component<Warfactory>()->HP = 1 << 30;
    // Shots in turn at the target tank's front armour (a damage number and a burst)
    // and at the factory wall behind it (a shell mark and a burst).
    const zk::Vec3 aims[] = {target.transform().transform_point({0.4f, 0.2f, 3.1f}),
                             {9, 4, 128.9f}};
    Creations c;
    c.names = {"Shell_AP", "ShellMark", "DamagePopup", "Explosion_Small", "MuzzleBlast"};
    int shots = 0;
    std::map<std::string, int> warm;
    for (int shot = 0; shot < 22; ++shot) {
        if (shot == 10) warm = c.made; // the pools are warm: every kind was made
        gun->Spread = 0;
        gun->InfinityAmmo = true;
        gun->nextFireTime = -1000;
        const zk::Vec3 aim = aims[shot % 2];
        gun->transform().set_rotation(zk::look_rotation(aim - gun->transform().position()));
        gun->Shoot();
        ++shots;
        for (int i = 0; i < 50; ++i) {
            engine.tick(kDt);
            c.scan(engine);
        }
    }
    for (const std::string& name : c.names) {
        SCOPED_TRACE(name);
        EXPECT_GT(warm[name], 0) << "made while the pools warmed";
        EXPECT_EQ(c.made[name], warm[name]) << "nothing new once warm";
    }
    EXPECT_EQ(shots, 22);
    EXPECT_GT(WeaponSystem::Pool->usedObject.size(), 4u);
}

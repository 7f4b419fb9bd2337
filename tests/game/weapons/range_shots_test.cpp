// Shots from the player's own gun on the target range, with the shipped shells: every
// shell laid on the visible hull of a still or a moving target tank hits it, at short
// and long range, and the part struck decides the damage (the armour in front halves
// it, the weak spot behind doubles it, the hull takes it as drawn). Shells never pass
// through a wall or a tank at any frame rate the game runs at.

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/platform/shuttle_mover.hpp"
#include "game/weapons/change_gun.hpp"
#include "game/weapons/damage_carriers.hpp"
#include "game/weapons/damage_popup.hpp"
#include "game/weapons/hit_multiplier.hpp"
#include "game/weapons/hit_multiplier2.hpp"
#include "game/weapons/mover_bullet.hpp"
#include "game/weapons/tank_ai_hp_ui.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr const char* kMuzzle = "PlayerTank/Turret/MainGun/Barrel/Muzzle";

/// Where on a target tank a shell is laid, in the tank's frame, with the share of the
/// drawn damage it must remove: the side of the hull, the side faces of the armour
/// plate (front) and of the weak spot (rear), the turret, the track below the hull (a
/// shell laid there must not pass beneath the tank), the front and the rear.
struct AimPoint {
    const char* what;
    zk::Vec3 local; // x is the side toward the gun (its sign is chosen per shot)
    float share;
};
constexpr AimPoint kSide[] = {
    {"hull side, centre", {1.5f, 0.15f, 0}, 1},
    {"hull side, low and back", {1.5f, -0.25f, -2.2f}, 1},
    {"hull side, high and forward", {1.5f, 0.6f, 2.2f}, 1},
    {"armour plate, its side", {1.5f, 0.15f, 2.85f}, 0.5f},
    {"weak spot, its side", {1.5f, 0.15f, -2.85f}, 2},
    {"turret side", {1.15f, 1.05f, 0}, 1},
    {"track, below the hull", {1.72f, -0.7f, 1.0f}, 1},
};

class RangeShots : public ::testing::Test {
  protected:
    void SetUp() override { zk::set_console_log(false); }

    /// The range with the player's tank drawn back to z = -60, so 150 m fit before the
    /// factory, and the moving target shuttling 16 m across the line of fire at
    /// `moving_at` metres from the gun. The other targets are cleared from the line.
    void load(float moving_at) {
        auto error = engine.load_scene_now("TargetRange");
        ASSERT_FALSE(error) << error->text();
        engine.find("PlayerTank")->transform().set_position({0, 1.3f, -60});
        zk::GameObject* mover = engine.find("Targets/MovingTarget");
        mover->transform().set_position({-8, 1, -55.3f + moving_at});
        mover->get_component<ShuttleMover>()->offset = {16, 0, 0};
        for (const char* t : {"Targets/Target0", "Targets/Target1", "Targets/Target2"})
            engine.destroy(*engine.find(t));
        run(1.5f);
        moving = mover->get_component<Tank>();
        moving->HP = 1 << 30;
        gun = engine.find(kMuzzle)->get_component<WeaponLauncher>();
        kinds = engine.find_object_of_type<changeGun>();
        ASSERT_TRUE(gun && kinds && moving);
    }
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            engine.tick(dt);
    }
    void choose(bool he) {
        kinds->kaiguan = he;
        gun->Missile = he ? kinds->HE : kinds->AP;
    }
    float shell_speed() { return gun->Missile->get_component<MoverBullet>()->Speed; }
    /// The world point of `p` on `t`, on the side of the tank that faces the gun.
    zk::Vec3 on(const Tank& t, zk::Vec3 p) {
        const zk::Vec3 gun_local =
            t.transform().inverse_transform_point(gun->transform().position());
        if (gun_local.x < 0) p.x = -p.x;
        return t.transform().transform_point(p);
    }
    /// Lays the gun on `aim` and fires one shell of the chosen kind, as the fire button does.
    void fire_at(zk::Vec3 aim) {
        gun->Spread = 0;
        gun->InfinityAmmo = true;
        gun->nextFireTime = -1000;
        gun->transform().set_rotation(zk::look_rotation(aim - gun->transform().position()));
        gun->Shoot();
    }
    /// Hit points `t` loses before the shell in flight is gone.
    int lost_by(const Tank& t, float seconds) {
        const int before = t.HP;
        for (float s = 0; s < seconds; s += dt) {
            engine.tick(dt);
            if (engine.find_objects_of_type<MoverBullet>().empty()) break;
        }
        return before - t.HP;
    }
    /// The range of hit points one shell of the chosen kind removes at `share`.
    std::pair<int, int> expected(float share) {
        const auto* d = gun->Missile->get_component<Damage>();
        return {static_cast<int>(static_cast<float>(d->minDamge) * share),
                static_cast<int>(static_cast<float>(d->maxDamge - 1) * share)};
    }

    float dt = 1.0f / 60;
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 3, true}};
    WeaponLauncher* gun = nullptr;
    changeGun* kinds = nullptr;
    Tank* moving = nullptr;
};

} // namespace

TEST_F(RangeShots, EveryShellLaidOnTheVisibleHullHitsWhereItIsLaid) {
    for (float distance : {10.0f, 20.0f, 60.0f, 150.0f}) {
        load(distance);
        // The moving tank stands still for the first half, broadside at `distance`.
        auto* shuttle = moving->get_component<ShuttleMover>();
        shuttle->set_enabled(false);
        const zk::Vec3 parked = moving->transform().position();
        for (bool he : {false, true}) {
            choose(he);
            for (bool still : {true, false}) {
                shuttle->set_enabled(!still);
                if (still) {
                    moving->transform().set_position({0, parked.y, parked.z});
                    moving->transform().set_rotation(zk::euler(0, 90, 0));
                }
                run(0.1f);
                for (const AimPoint& p : kSide) {
                    SCOPED_TRACE(std::to_string(static_cast<int>(distance)) + " m, " +
                                 (he ? "HE, " : "AP, ") + (still ? "still, " : "moving, ") +
                                 p.what);
                    // A moving target is led: the gun is laid where the point will be
                    // when the shell arrives (the body follows its object at the next
                    // physics step, a frame behind), and the shot waits until the
                    // shuttle will not turn back during the flight.
                    zk::Vec3 aim = on(*moving, p.local);
                    float flight = 0;
                    for (int wait = 0; wait < 600; ++wait) {
                        const zk::Vec3 was = moving->transform().position();
                        engine.tick(dt);
                        const zk::Vec3 velocity = (moving->transform().position() - was) / dt;
                        aim = on(*moving, p.local);
                        for (int k = 0; k < 3; ++k) {
                            flight = zk::distance(aim, gun->transform().position()) / shell_speed();
                            aim = on(*moving, p.local) + velocity * (flight - dt);
                        }
                        const float x = moving->transform().position().x;
                        const float ahead = x + velocity.x * (flight + 0.3f);
                        if (still || (std::abs(velocity.x) > 1 && std::abs(ahead) < 7.5f)) break;
                    }
                    fire_at(aim);
                    const int lost = lost_by(*moving, flight + 0.5f);
                    const auto [lo, hi] = expected(p.share);
                    EXPECT_GE(lost, lo) << "a miss, or the wrong part took the hit";
                    // A blast at the seam of two parts reaches both; a contact shell
                    // only the part struck.
                    if (!he) {
                        EXPECT_LE(lost, hi);
                    }
                }
            }
        }
    }
}

TEST_F(RangeShots, TheArmourInFrontHalvesAndTheWeakSpotBehindDoublesBothKinds) {
    load(20);
    moving->get_component<ShuttleMover>()->set_enabled(false);
    const zk::Vec3 at = moving->transform().position();
    moving->transform().set_position({0, at.y, at.z});
    struct Case {
        const char* what;
        float yaw; // 180: the front faces the gun
        zk::Vec3 local;
        const char* part;
        float share;
    };
    const Case cases[] = {
        {"front armour", 180, {0.4f, 0.2f, 3.1f}, "Glacis", 0.5f},
        {"rear weak spot", 0, {-0.4f, 0.1f, -3.1f}, "EngineDeck", 2},
    };
    for (bool he : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(he ? "HE, " : "AP, ") + c.what);
            choose(he);
            moving->transform().set_rotation(zk::euler(0, c.yaw, 0));
            run(0.2f);
            for (DamagePopup* n : engine.find_objects_of_type<DamagePopup>())
                engine.destroy(n->game_object());
            run(0.05f);
            fire_at(moving->transform().transform_point(c.local));
            const int lost = lost_by(*moving, 1);
            const auto [lo, hi] = expected(c.share);
            EXPECT_GE(lost, lo);
            EXPECT_LE(lost, hi);
            auto* zone = moving->transform().find(c.part)->game_object().get_component<HitZone>();
            ASSERT_NE(zone, nullptr);
            EXPECT_TRUE(zone->Weak) << "the part struck raises its notice";
            const auto numbers = engine.find_objects_of_type<DamagePopup>();
            ASSERT_EQ(numbers.size(), 1u) << "one damage number, over the part struck";
            EXPECT_EQ(numbers[0]->DamageValue, lost);
            zone->Weak = false;
        }
}

TEST_F(RangeShots, NoShellPassesThroughAWallOrATankAtAnyFrameRate) {
    // The back wall is 1.2 m thick; the target tank's hull 3 m deep broadside. Both
    // shell kinds, at the slowest and fastest frame rates the game runs at and between.
    for (float fps : {30.0f, 60.0f, 144.0f, 240.0f}) {
        load(40);
        dt = 1.0f / fps;
        auto* shuttle = moving->get_component<ShuttleMover>();
        shuttle->set_enabled(false);
        moving->transform().set_position({-30, 1, -80}); // out of the line of fire
        run(0.1f);
        for (bool he : {false, true}) {
            choose(he);
            struct Case {
                const char* what;
                bool tank;
            };
            for (const Case& c : {Case{"the factory's back wall", false}, Case{"a tank", true}}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(fps)) + " fps, " +
                             (he ? "HE, " : "AP, ") + c.what);
                zk::Vec3 aim;
                float far_side;
                if (c.tank) {
                    moving->transform().set_position({0, 1, -15.3f});
                    moving->transform().set_rotation(zk::euler(0, 90, 0));
                    run(0.1f);
                    aim = on(*moving, {1.5f, 0.15f, 0.5f});
                    far_side = -15.3f + 1.5f;
                } else {
                    // Past the factory's corner, at the wall behind it.
                    aim = {20, 3, 149.4f};
                    far_side = 150.6f;
                }
                const int before = moving->HP;
                fire_at(aim);
                float farthest = -1e9f;
                int shells_seen = 0;
                for (float s = 0; s < 1.6f; s += dt) {
                    engine.tick(dt);
                    for (MoverBullet* m : engine.find_objects_of_type<MoverBullet>()) {
                        // Along the line of fire: how far each shell has come.
                        ++shells_seen;
                        farthest = std::max(farthest, m->transform().position().z);
                    }
                }
                EXPECT_GT(shells_seen, 0);
                EXPECT_LT(farthest, far_side) << "never beyond the far side";
                if (c.tank) {
                    EXPECT_LT(moving->HP, before) << "the tank took the hit";
                    moving->transform().set_position({-30, 1, -80}); // out of the way
                    run(0.1f);
                } else {
                    int marks = 0;
                    for (auto& go : engine.objects())
                        if (go->name == "ShellMark" && !go->destroyed() &&
                            go->active_in_hierarchy())
                            ++marks;
                    EXPECT_GE(marks, 1) << "the wall shows where it was struck";
                }
            }
        }
    }
}

TEST_F(RangeShots, ABlastOnOneTargetHurtsThatTargetOnlyAndItsOwnBarShowsIt) {
    auto error = engine.load_scene_now("TargetRange");
    ASSERT_FALSE(error) << error->text();
    run(1.5f);
    gun = engine.find(kMuzzle)->get_component<WeaponLauncher>();
    kinds = engine.find_object_of_type<changeGun>();
    // Every part and bar of each target belongs to that target.
    const char* const targets[] = {"Targets/Target0", "Targets/Target1", "Targets/Target2",
                                   "Targets/MovingTarget"};
    for (const char* name : targets) {
        SCOPED_TRACE(name);
        zk::GameObject* go = engine.find(name);
        Tank* own = go->get_component<Tank>();
        for (HitZone* z : go->get_components_in_children<HitZone>())
            EXPECT_EQ(z->tank.get(), own);
        for (TankAIHPUi* b : go->get_components_in_children<TankAIHPUi>())
            EXPECT_EQ(b->tankAI.get(), own);
        go->get_component<Tank>()->HP = 100;
    }
    engine.find("Targets/MovingTarget")->get_component<ShuttleMover>()->set_enabled(false);
    engine.find("Targets/MovingTarget")->transform().set_position({-30, 1, 120});
    choose(true);
    Tank& target1 = *engine.find("Targets/Target1")->get_component<Tank>();
    fire_at(target1.transform().transform_point({0.3f, 0.2f, 3.1f})); // its front armour
    const int lost = lost_by(target1, 1.5f);
    const auto [lo, hi] = expected(0.5f);
    EXPECT_GE(lost, lo);
    EXPECT_LE(lost, hi);
    for (const char* name : targets) {
        SCOPED_TRACE(name);
        const Tank& t = *engine.find(name)->get_component<Tank>();
        if (&t != &target1) {
            EXPECT_EQ(t.HP, 100) << "untouched";
        }
    }
    run(0.1f);
    const auto* bar = engine.find("Targets/Target1")->get_component_in_children<TankAIHPUi>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->aihptext);
    EXPECT_EQ(bar->aihptext->text, std::to_string(target1.HP)) << "its own hit points";
}

/*
 * Checks how a bare damage keeper counts down its hit points and dies. Damage arrives by direct
 * call or by message; the hit that brings the points to zero or below sends OnDead and spawns the
 * effect at once, while the object itself stays until the frame ends.
 */
#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/core/reflection.hpp"
#include "game/weapons/damage_manager.hpp"
#include "game/weapons/damage_pack.hpp"

#include <gtest/gtest.h>

namespace {
class DeathListener : public zk::Component {
public:
    int deaths = 0;
    void OnDead() { ++deaths; }
};
} // namespace

// Registers the handler under its message name, which is how OnDead finds it.
ZK_REFLECT(DeathListener, zk::Component) { t.message("OnDead", &DeathListener::OnDead); }

class DamageKeeper : public ::testing::Test {
protected:
    // The hit points are set before the tick. The listener lives on the target, so read its count
    // before a tick removes a dead one.
    DamageManager& keeper(int hp) {
        auto& go = engine.create_object("Target");
        auto& k = go.add_component<DamageManager>();
        k.HP = hp;
        listener = &go.add_component<DeathListener>();
        target = &go;
        engine.tick(dt);
        return k;
    }
    zk::Engine engine{zk::EngineConfig{}};
    zk::Ref<zk::GameObject> target;
    DeathListener* listener = nullptr;
    const float dt = 1.0f / 120;
};

TEST_F(DamageKeeper, ExactlyZeroDiesOnce) {
    auto& k = keeper(100);
    EXPECT_EQ(k.GetCurHP(), 100);
    k.ApplyDamage(60);
    k.ApplyDamage(40);
    EXPECT_EQ(k.HP, 0);
    EXPECT_EQ(listener->deaths, 1) << "OnDead reaches the object's receivers in the same frame";
    EXPECT_TRUE(target) << "removal waits for the end of the frame";
    engine.tick(dt);
    EXPECT_FALSE(target);
}

TEST_F(DamageKeeper, OverkillIsIgnoredAfterDeath) {
    auto& k = keeper(10);
    zk::send_message(*target, "ApplyDamage", 25); // a bare int reaches the keeper's own entry
    // 10 - 25 is kept as -15, not cut off at zero.
    EXPECT_EQ(k.HP, -15);
    k.ApplyDamage(5);
    EXPECT_EQ(k.HP, -15);
    EXPECT_EQ(listener->deaths, 1);
}

TEST_F(DamageKeeper, DeathEffectIsSpawnedAtTheKeeper) {
    auto& effect = engine.create_object("Boom");
    effect.set_active(false);
    auto& k = keeper(5);
    k.Effect = &effect;
    target->transform().set_position({4, 0, 2});
    k.ApplyDamage(5);
    int booms = 0;
    for (auto& go : engine.objects())
        if (go->name == "Boom" && go.get() != &effect) {
            ++booms;
            EXPECT_FLOAT_EQ(go->transform().position().x, 4);
        }
    EXPECT_EQ(booms, 1);
}

TEST_F(DamageKeeper, MessagesWithoutAReceiverChangeNothing) {
    auto& plain = engine.create_object("Rock");
    // The result counts the receivers that took the message; an argument of another type finds
    // none.
    EXPECT_EQ(zk::send_message(plain, "ApplyDamage", DamagePack{30, 0, nullptr}), 0);
    auto& k = keeper(50);
    EXPECT_EQ(zk::send_message(*target, "ApplyDamage", DamagePack{30, 0, nullptr}), 0)
        << "the bare keeper takes ints; packs are for the tank's receivers";
    EXPECT_EQ(k.HP, 50);
}

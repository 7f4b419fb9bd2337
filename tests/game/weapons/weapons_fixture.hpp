#pragma once
// What the weapon tests share: an engine without a pool manager, a way to run it for a
// while, and a component that records every damage pack its object receives.

#include "engine/core/engine.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/object_pool.hpp"

#include <gtest/gtest.h>

#include <vector>

/// Records every damage pack its object receives.
class PackLog : public zk::Component {
  public:
    std::vector<DamagePack> packs;
    void ApplyDamage(const DamagePack& p) { packs.push_back(p); }
};

class WeaponsTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 100;
    void SetUp() override {
        zk::set_console_log(false);
        WeaponSystem::Pool = nullptr;
    }
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }
    zk::Engine engine{zk::EngineConfig{}};
};

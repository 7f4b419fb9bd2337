/*
 * Checks the team layer masks and the random range through static calls, then the hiding of a
 * distant enemy tank in a ticking engine. The distance fixture hands an AIFind component its tank
 * parts directly, so each of its tests only has to place another object, tick once and ask one
 * helper what is visible.
 */
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/render/renderer.hpp"
#include "game/ai/ai_find.hpp"
#include "game/ai/team.hpp"

#include <gtest/gtest.h>

namespace {

struct EnemyMaskCase {
    Team team;
    uint32_t mask;
    int32_t own_layer;
};

TEST(TeamLayers, EachTeamIsHostileToTheLayersOfTheOtherTwo) {
    // Each mask holds the bits of the other two teams' layers. Green sits on layer 15, so its mask
    // is bits 16 and 17: 0x10000 + 0x20000 = 0x30000. The values 3 and -1 name no team and must
    // give an empty mask and layer -1.
    const EnemyMaskCase cases[] = {
        {Team::Green, 0x30000u, 15},
        {Team::Red, 0x28000u, 16},
        {Team::Blue, 0x18000u, 17},
        {static_cast<Team>(3), 0u, -1},
        {static_cast<Team>(-1), 0u, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.team));
        EXPECT_EQ(LayerManager::GetEnemyLayer(c.team), c.mask);
        EXPECT_EQ(LayerManager::LayerOf(c.team), c.own_layer);
        // A layer of -1 would be a negative shift count, which is undefined in C++, so the rows
        // without a team skip this check.
        if (c.own_layer >= 0) {
            EXPECT_EQ(c.mask & (1u << c.own_layer), 0u) << "never its own layer";
        }
    }
    // Pins the numbers behind the names: the table above would still pass if the enumerators were
    // reordered.
    EXPECT_EQ(static_cast<int>(Team::Green), 0);
    EXPECT_EQ(static_cast<int>(Team::Red), 1);
    EXPECT_EQ(static_cast<int>(Team::Blue), 2);
}

TEST(ISMathRandom, DrawsStayInsideTheClosedRangeAndADegenerateRangeGivesItsValue) {
    zk::Engine engine{zk::EngineConfig{}};
    // Both start beyond the opposite end of the range, so the first draw replaces them.
    float lo = 100, hi = -100;
    for (int i = 0; i < 2000; ++i) {
        const float v = ISMath::Random(ISRange(2, 6));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 2.0f);
    EXPECT_LE(hi, 6.0f);
    // If draws are even over the width of 4, each has a 1 in 40 chance of landing in the lowest
    // 0.1, so 2000 draws practically cannot all miss it.
    EXPECT_LT(lo, 2.1f) << "the whole range is drawn from";
    EXPECT_GT(hi, 5.9f);
    EXPECT_FLOAT_EQ(ISMath::Random(ISRange(3.5f, 3.5f)), 3.5f);
}

/// An enemy tank with four rendered parts and a health bar, and the player's tank "62".
class DistanceHiding : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        auto& enemy = engine.create_object("Enemy");
        for (zk::GameObject** part : {&paota, &paoguan, &body, &tracks}) {
            *part = &engine.create_object("Part");
            (*part)->transform().set_parent(&enemy.transform(), false);
            (*part)->add_component<zk::MeshRenderer>();
        }
        hpui = &engine.create_object("HP");
        find = &enemy.add_component<AIFind>();
        find->tankAI = &enemy.transform();
        find->paota = paota;
        find->paoguan = paoguan;
        find->body = body;
        find->tracks = tracks;
        find->HPUI = hpui;
        find->juli = 50;
    }
    void TearDown() override { zk::set_console_log(true); }
    // Folds four renderers into one answer. One part out of step makes both flags false and fails
    // the check below, and the bar is compared through its object's active state, not through a
    // renderer.
    bool shown() const {
        bool all = true, none = true;
        for (zk::GameObject* part : {paota, paoguan, body, tracks}) {
            const bool on = part->get_component<zk::Renderer>()->enabled();
            all = all && on;
            none = none && !on;
        }
        EXPECT_TRUE(all || none) << "the parts change together";
        EXPECT_EQ(hpui->active_self(), all);
        return all;
    }

    zk::Engine engine{zk::EngineConfig{}};
    zk::GameObject *paota = nullptr, *paoguan = nullptr, *body = nullptr, *tracks = nullptr;
    zk::GameObject* hpui = nullptr;
    AIFind* find = nullptr;
};

TEST_F(DistanceHiding, PartsAndBarShowOnlyWithinTheDistanceEndIncluded) {
    auto& player = engine.create_object("62");
    // With juli at 50, exactly 50 still shows and 50.5 does not. The closing 49 checks that hidden
    // parts come back.
    const std::pair<float, bool> cases[] = {{10, true}, {50, true}, {50.5f, false}, {49, true}};
    for (const auto& [d, visible] : cases) {
        player.transform().set_position({0, 0, d});
        engine.tick(1.0f / 60);
        EXPECT_EQ(shown(), visible) << "player at " << d;
    }
}

// The object here stands at ten times the limit but is not called "62", so it must not count as
// the player.
TEST_F(DistanceHiding, WithoutThePlayerTankNothingIsHidden) {
    auto& other = engine.create_object("Player");
    other.transform().set_position({0, 0, 500});
    engine.tick(1.0f / 60);
    EXPECT_TRUE(shown());
}

} // namespace

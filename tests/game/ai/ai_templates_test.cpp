/*
 * Spawns four tank templates from the real content directory, runs them for three seconds and
 * checks that their parts have found each other and a hostile target. The first two tanks carry a
 * TankAI with a path companion, the last two an AITank with a simple gun, so the checks after the
 * run pick them by index. Log lines that hint at a loading problem are gathered on the way.
 */
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/collider.hpp"
#include "game/ai/ai_tank.hpp"
#include "game/ai/navigator_instance.hpp"
#include "game/ai/tank_ai.hpp"
#include "game/ai/team.hpp"
#include "game/battle/tank.hpp"
#include "game/weapons/simple_gun.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AITankTemplates, RedAndBlueTanksFromContentFindEachOtherAcrossTheirLayers) {
    // Declared before the engine, whose event handler writes to it, so it outlives the engine.
    std::vector<std::string> errors;
    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 5, true}};
    // Set before the first spawn, so messages logged while a template loads are caught as well.
    engine.on_event = [&](const zk::EngineEvent& e) {
        if (e.kind == zk::EngineEvent::Kind::Log &&
            (e.text.find("error") != std::string::npos || e.text.find(".json") != std::string::npos))
            errors.push_back(e.text);
    };
    auto& ground = engine.create_object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_component<zk::BoxCollider>().size = {200, 1, 200};

    struct Spawned {
        const char* name;
        zk::Vec3 at;
        int layer;
        zk::GameObject* go = nullptr;
    };
    // The order matters: the loops below take entries 0 and 1 as TankAI tanks and 2 and 3 as
    // AITank units. Layer 16 is red and 17 is blue.
    Spawned tanks[] = {{"AITankRed", {0, 1.2f, 40}, 16},
                       {"AITankBlue", {0, 1.2f, -40}, 17},
                       {"LightTankRed", {30, 1.2f, 40}, 16},
                       {"LightTankBlue", {-30, 1.2f, -40}, 17}};
    for (auto& t : tanks) {
        t.go = engine.spawn_template(t.name);
        ASSERT_NE(t.go, nullptr) << t.name;
        t.go->transform().set_position(t.at);
        EXPECT_EQ(t.go->layer, t.layer) << t.name;
    }
    for (int i = 0; i < 60 * 3; ++i) engine.tick(1.0f / 60);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();

    for (int i : {0, 1}) {
        TankAI* ai = tanks[i].go->get_component<TankAI>();
        ASSERT_NE(ai, nullptr) << tanks[i].name;
        ASSERT_TRUE(ai->navigator) << tanks[i].name << " made its path companion";
        EXPECT_EQ(ai->navigator->Owner.get(), tanks[i].go);
        EXPECT_TRUE(ai->navigator->Navigator);
        EXPECT_TRUE(ai->currentTarget) << tanks[i].name;
        // The check above does not end the test when it fails, so the null case has to be kept
        // from the dereference here.
        if (ai->currentTarget) {
            EXPECT_NE(ai->currentTarget->layer, tanks[i].layer) << tanks[i].name;
        }
        EXPECT_EQ(ai->tank->weapon->TargetTag, ai->TargetTag);
    }
    for (int i : {2, 3}) {
        AITank* unit = tanks[i].go->get_component<AITank>();
        ASSERT_NE(unit, nullptr) << tanks[i].name;
        EXPECT_EQ(unit->enemyLayer, LayerManager::GetEnemyLayer(unit->team));
        ASSERT_TRUE(unit->enemy) << tanks[i].name;
        EXPECT_NE(unit->enemy->layer, tanks[i].layer) << tanks[i].name << " targets a hostile team";
        EXPECT_TRUE(unit->nam);
        ASSERT_TRUE(unit->tw);
        EXPECT_EQ(unit->tw->enemyLayer, unit->enemyLayer);
        EXPECT_TRUE(unit->tw->shell) << "the simple gun's shell template is found";
    }
    zk::set_console_log(true);
}

} // namespace

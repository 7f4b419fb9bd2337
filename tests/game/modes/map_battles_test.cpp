// The battles of the scene table built on the map format: each plays headless to a
// result scene within its clock for three seeds (the same battle for the same seed),
// carries its rules, keeps every tank on its team's layer, and the legacy invasion's
// waves grow.

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/anim/animation.hpp"
#include "engine/render/terrain.hpp"
#include "game/ai/ai_find.hpp"
#include "game/ai/ai_tank.hpp"
#include "game/ai/enemy.hpp"
#include "game/ai/spawner.hpp"
#include "game/battle/battle_demo.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_autopilot.hpp"
#include "game/modes/danyaobuji.hpp"
#include "game/modes/invasion_waves.hpp"
#include "game/modes/jianmiezhan.hpp"
#include "game/modes/judianzhanling.hpp"
#include "game/modes/renwutishi.hpp"
#include "game/modes/team_battle.hpp"
#include "game/modes/team_blue.hpp"
#include "game/modes/team_red.hpp"
#include "game/modes/timeleft.hpp"
#include "game/weapons/warfactory.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

struct MapBattle {
    const char* scene;
    /// Seconds on the battle's clock (a countdown or the team battle's); 0: none.
    int clock;
    /// What the battle's rules are made of.
    std::function<void(zk::Engine&)> rules;
};

template <class T> T* one(zk::Engine& e) {
    T* c = e.find_object_of_type<T>();
    EXPECT_NE(c, nullptr) << "no " << typeid(T).name();
    return c;
}

const MapBattle kMaps[] = {
    {"zolvek", 420, [](zk::Engine& e) { // the story battle: the war factory and its prompts
         one<Warfactory>(e);
         EXPECT_GE(e.find_objects_of_type<renwutishi>().size(), 2u);
         EXPECT_EQ(one<timeleft>(e)->timeLeft, 420);
         EXPECT_FALSE(e.find_objects_of_type<AIFind>().empty()) << "light tanks hidden at a distance";
     }},
    {"AF_shamo", 600, [](zk::Engine& e) { // the second versus battle
         EXPECT_EQ(one<TeamBattle>(e)->red, 5);
         EXPECT_EQ(e.find_objects_of_type<TeamRed>().size(), 5u);
         EXPECT_EQ(e.find_objects_of_type<TeamBlue>().size(), 5u) << "the player's tank and four allies";
     }},
    {"buyudao", 480, [](zk::Engine& e) { // annihilation on the island, in eight minutes
         EXPECT_EQ(one<jianmiezhan>(e)->rentoushu, 6);
         EXPECT_EQ(one<timeleft>(e)->timeLeft, 480);
         EXPECT_TRUE(e.find("Water"));
     }},
    {"Demo5", 360, [](zk::Engine& e) { // destroy four before the countdown runs out
         EXPECT_EQ(one<jianmiezhan>(e)->rentoushu, 4);
         EXPECT_EQ(one<timeleft>(e)->timeLeft, 360);
     }},
    {"Demo1", 480, [](zk::Engine& e) { // the capture battle on the farm
         one<judianzhanling>(e);
         EXPECT_EQ(one<TeamBattle>(e)->timeleft, 480);
     }},
    {"AF_OldTown", 480, [](zk::Engine& e) { // light tanks on both sides in the streets
         one<TeamBattle>(e);
         int blue_light = 0, red_light = 0;
         for (AITank* t : e.find_objects_of_type<AITank>()) (static_cast<int>(t->team) == 2 ? blue_light : red_light) += 1;
         EXPECT_EQ(blue_light, 2);
         EXPECT_EQ(red_light, 3);
     }},
    {"AF_FPS", 360, [](zk::Engine& e) { // foot enemies with their animation on the infantry ground
         const auto soldiers = e.find_objects_of_type<Enemy>();
         EXPECT_GE(soldiers.size(), 8u);
         for (Enemy* s : soldiers) EXPECT_TRUE(s->Myself && s->Myself->game_object().get_component<zk::Animation>());
         one<Spawner>(e);
         EXPECT_EQ(one<jianmiezhan>(e)->rentoushu, 10) << "tanks and soldiers count alike";
     }},
    {"shamo", 420, [](zk::Engine& e) { // the city: take the square, destroy five in seven minutes
         one<judianzhanling>(e);
         EXPECT_EQ(one<jianmiezhan>(e)->rentoushu, 5);
         EXPECT_EQ(one<timeleft>(e)->timeLeft, 420);
         EXPECT_FALSE(e.find_objects_of_type<AIFind>().empty()) << "light tanks round the corners";
     }},
    {"Classic", 300, [](zk::Engine& e) { // a plain duel of equal sides
         TeamBattle* b = one<TeamBattle>(e);
         ASSERT_TRUE(b);
         EXPECT_EQ(b->red, 4);
         EXPECT_EQ(b->blue, 4);
         EXPECT_EQ(e.find_objects_of_type<TeamRed>().size(), 4u);
         EXPECT_EQ(e.find_objects_of_type<TeamBlue>().size(), 4u);
         for (Tank* t : e.find_objects_of_type<Tank>())
             if (!t->get_component<TankAutopilot>()) {
                 EXPECT_EQ(t->HP, 300) << t->game_object().name << ": equal tanks";
             }
     }},
    {"Invasion", 600, [](zk::Engine& e) { // growing waves
         InvasionWaves* w = one<InvasionWaves>(e);
         ASSERT_TRUE(w);
         EXPECT_EQ(w->waves, 5);
         EXPECT_GT(w->growth, 0);
     }},
};

void PrintTo(const MapBattle& m, std::ostream* os) { *os << m.scene; }

class MapBattles : public ::testing::TestWithParam<MapBattle> {
  protected:
    void SetUp() override { zk::set_console_log(false); }
    void TearDown() override { zk::set_console_log(true); }
    std::unique_ptr<zk::Engine> load(uint64_t seed) {
        auto engine = std::make_unique<zk::Engine>(zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", seed, true});
        if (auto e = engine->load_scene_now(GetParam().scene)) {
            ADD_FAILURE() << e->text();
            return nullptr;
        }
        return engine;
    }
};

TEST_P(MapBattles, EndsInAResultSceneWithinItsClockForThreeSeedsTheSameEachTime) {
    const MapBattle& m = GetParam();
    BattleDemoOptions o;
    o.frame_time = 1.0f / 30;
    o.seconds = m.clock > 0 ? m.clock + 5 : 660;
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        auto engine = load(seed);
        ASSERT_TRUE(engine);
        const BattleDemoResult r = run_battle_demo(*engine, o, nullptr);
        EXPECT_TRUE(r.autopilot);
        EXPECT_TRUE(r.result_scene == "Gameover" || r.result_scene == "GameOver" || r.result_scene == "gameover_shibai")
            << "ended in '" << r.result_scene << "' after " << r.time << " s";
        if (m.clock > 0) {
            EXPECT_LE(r.time, m.clock + 1.5);
        }
        if (seed == 1) {
            auto again = load(seed);
            ASSERT_TRUE(again);
            EXPECT_EQ(run_battle_demo(*again, o, nullptr).lines, r.lines) << "one seed, one battle";
        }
    }
}

TEST_P(MapBattles, CarriesItsRulesResupplyAndEveryTankOnItsTeamsLayer) {
    auto engine = load(1);
    ASSERT_TRUE(engine);
    engine->tick(1.0f / 60);
    GetParam().rules(*engine);
    zk::GameObject* player = engine->find("62");
    ASSERT_TRUE(player) << "the player's tank is the object named 62";
    EXPECT_TRUE(player->get_component<TankAutopilot>());
    EXPECT_FALSE(engine->find_objects_of_type<danyaobuji>().empty());
    EXPECT_FALSE(engine->find_objects_of_type<xiulibuji>().empty());
    for (danyaobuji* p : engine->find_objects_of_type<danyaobuji>()) EXPECT_EQ(p->player.get(), &player->transform());
    for (xiulibuji* p : engine->find_objects_of_type<xiulibuji>()) EXPECT_EQ(p->player.get(), &player->transform());
    ASSERT_TRUE(zk::Terrain::active_terrain());
    // Standing on the ground it was placed on, not under it.
    EXPECT_GT(player->transform().position().y, zk::Terrain::active_terrain()->sample_height(player->transform().position()));

    auto layer_of_side = [](const zk::GameObject& go) {
        if (go.get_component<TeamRed>() || go.tag == "Enemy") return 16;
        if (go.get_component<TeamBlue>() || go.tag == "Ally" || go.tag == "Player") return 17;
        return -1;
    };
    int tanks = 0;
    for (Tank* t : engine->find_objects_of_type<Tank>()) {
        ++tanks;
        EXPECT_EQ(t->game_object().layer, layer_of_side(t->game_object())) << t->game_object().name;
    }
    for (AITank* t : engine->find_objects_of_type<AITank>()) {
        ++tanks;
        EXPECT_EQ(t->game_object().layer, 15 + static_cast<int>(t->team)) << t->game_object().name;
        EXPECT_EQ(t->game_object().layer, layer_of_side(t->game_object())) << t->game_object().name;
    }
    EXPECT_GE(tanks, 3);
    for (AIFind* f : engine->find_objects_of_type<AIFind>())
        EXPECT_EQ(f->Player.get(), &player->transform()) << "AIFind knows the player's tank by its name";
}

INSTANTIATE_TEST_SUITE_P(Maps, MapBattles, ::testing::ValuesIn(kMaps),
                         [](const auto& info) { return std::string(info.param.scene); });

TEST(TeamLayers, ALightRedTankFindsThePlayersTankOnTheBlueLayer) {
    zk::set_console_log(false);
    for (int layer : {17, 0}) {
        SCOPED_TRACE(layer);
        zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
        ASSERT_FALSE(engine.load_scene_now("Classic"));
        zk::GameObject* player = engine.find("62");
        ASSERT_TRUE(player);
        player->layer = layer;
        zk::GameObject* scout = engine.spawn_template("LightTankRed");
        ASSERT_TRUE(scout);
        // Between the player's tank and its allies' line, nearest to the player.
        scout->transform().set_position(player->transform().position() + zk::Vec3(0, 0, 12));
        for (int i = 0; i < 3; ++i) engine.tick(1.0f / 60);
        AITank* ai = scout->get_component<AITank>();
        ASSERT_TRUE(ai);
        if (layer == 17)
            EXPECT_EQ(ai->enemy.get(), player);
        else
            EXPECT_NE(ai->enemy.get(), player) << "off the team layers the player's tank is never found";
    }
    zk::set_console_log(true);
}

TEST(InvasionRule, WavesGrowAndTheLastDestroyedWinsAndAStandingWaveIsJoinedByTheNext) {
    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 2, true}};
    ASSERT_FALSE(engine.load_scene_now("Invasion"));
    std::vector<std::string> loads;
    engine.on_event = [&](const zk::EngineEvent& e) {
        if (e.kind == zk::EngineEvent::Kind::Scene) loads.push_back(e.text);
    };
    InvasionWaves* w = engine.find_object_of_type<InvasionWaves>();
    ASSERT_TRUE(w);
    engine.find("62")->get_component<Tank>()->HP = 1000000; // the defence holds
    for (zk::GameObject* ally : engine.find_all_with_tag("Ally")) engine.destroy(*ally); // and shoots at nobody
    const float dt = 1.0f / 30;
    auto run_until = [&](auto done, float limit) {
        for (float t = 0; t < limit && !done(); t += dt) engine.tick(dt);
    };
    auto destroy_wave = [&] {
        for (zk::GameObject* go : engine.find_all_with_tag("Enemy")) engine.destroy(*go);
        engine.tick(dt); // removed at the end of this frame, counted in the next
        engine.tick(dt);
    };
    run_until([&] { return w->wave == 1; }, w->pause + 1);
    ASSERT_EQ(w->wave, 1);
    EXPECT_EQ(w->left, w->first);
    destroy_wave();
    EXPECT_EQ(w->left, 0);
    // The last wave destroyed ends the battle and loads the result scene, which frees the
    // rule: its wave count is read before.
    const int waves = w->waves;
    for (int k = 2; k <= waves; ++k) {
        SCOPED_TRACE(k);
        run_until([&] { return w->wave == k; }, w->pause + 1);
        ASSERT_EQ(w->wave, k);
        EXPECT_EQ(w->left, w->first + (k - 1) * w->growth) << "each wave larger by the growth";
        if (k == 2) {
            // Left standing, the second wave is joined by the third after waveTime.
            run_until([&] { return w->wave == 3; }, w->waveTime + 1);
            ASSERT_EQ(w->wave, 3);
            EXPECT_GE(w->left, w->first + 2 * w->growth + 1) << "the third wave joins what stands of the second";
            ++k;
        }
        EXPECT_TRUE(loads.empty());
        destroy_wave();
    }
    engine.tick(dt);
    EXPECT_EQ(loads, std::vector<std::string>{"Gameover"});
    zk::set_console_log(true);
}

} // namespace

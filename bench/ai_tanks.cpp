// Frame cost of AI-driven tank battles: N TankAI tanks from the red and blue content
// templates (half each, with their path companions) on open ground with cover, all
// searching, driving on the navigation mesh, laying guns and firing. Reports the cost
// per tank so its growth with N can be read off. The second benchmark does the same on
// the versus battle's map (its terrain, walls, rocks and houses) with the versus
// battle's tanks, the two sides lined up facing each other across the cover; there
// the tanks cannot be destroyed, so the count stays N while they fight.

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/collider.hpp"
#include "game/battle/tank.hpp"

#include <benchmark/benchmark.h>

#include <string>

/// Lets the tanks settle for two seconds (companions made, first plans drawn), then times
/// 1/60 s frames and reports the cost per tank.
static void measure_frames(benchmark::State& state, zk::Engine& engine, int tanks) {
    const float dt = 1.0f / 60;
    for (int i = 0; i < 120; ++i) engine.tick(dt);
    for (auto _ : state) engine.tick(dt);
    state.counters["tanks"] = tanks;
    state.counters["us_per_tank"] = benchmark::Counter(
        static_cast<double>(tanks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

static void BM_FrameOfAITankBattle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true}};
    auto& ground = engine.create_object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_component<zk::BoxCollider>().size = {800, 1, 800};
    for (int i = 0; i < 24; ++i) { // cover blocks across the middle
        auto& wall = engine.create_object("Cover");
        wall.transform().set_position({-276.0f + 24 * i, 2, 0});
        wall.add_component<zk::BoxCollider>().size = {8, 4, 3};
    }
    const int per_row = 20;
    for (int i = 0; i < n; ++i) {
        const bool red = i % 2 == 0;
        zk::GameObject* tank = engine.spawn_template(red ? "AITankRed" : "AITankBlue");
        if (!tank) {
            state.SkipWithError("AI tank template missing");
            return;
        }
        const int k = i / 2;
        const float x = -190.0f + 20.0f * static_cast<float>(k % per_row);
        const float z = (red ? 1.0f : -1.0f) * (40.0f + 15.0f * static_cast<float>(k / per_row));
        tank->transform().set_position({x, 1.2f, z});
    }
    measure_frames(state, engine, n);
    zk::set_console_log(true);
}
BENCHMARK(BM_FrameOfAITankBattle)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

static void BM_FrameOfVersusMapBattle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true}};
    if (!engine.spawn_template("VersusMap")) {
        state.SkipWithError("versus map template missing");
        return;
    }
    // Each side in rows of 20, 7 m apart, from 20 m off the middle line back toward its
    // own edge of the map's flat battlefield.
    const int per_row = 20;
    for (int i = 0; i < n; ++i) {
        const bool red = i % 2 == 0;
        zk::GameObject* tank = engine.spawn_template(red ? "AITankRed" : "AITankBlue");
        if (!tank) {
            state.SkipWithError("versus tank template missing");
            return;
        }
        const int k = i / 2;
        const float x = -66.5f + 7.0f * static_cast<float>(k % per_row);
        const float z = (red ? 1.0f : -1.0f) * (20.0f + 5.0f * static_cast<float>(k / per_row));
        tank->transform().set_position({x, 1.2f, z});
        if (red) tank->transform().set_rotation(zk::euler(0, 180, 0));
        // Hits still land and are counted, but nobody dies, so every frame measured has N tanks.
        if (Tank* t = tank->get_component<Tank>()) t->HP = 1000000;
    }
    measure_frames(state, engine, n);
    state.counters["alive_at_end"] = static_cast<double>(engine.find_objects_of_type<Tank>().size());
    zk::set_console_log(true);
}
BENCHMARK(BM_FrameOfVersusMapBattle)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// Frame cost of AI-driven tank battles, like for like across tank counts: every run
// builds a fresh battle of N TankAI tanks from the red and blue content templates (half
// each, with their path companions), lets it settle for two seconds (companions made,
// first plans drawn, sides engaged), then times the same 300 frames of 1/60 s. Nobody
// can be destroyed (hits still land and count), so every frame measured has N living
// tanks searching, driving on the navigation mesh, laying guns and firing.
//
// Two maps: open ground with a row of cover blocks, and the versus battle's own map (its
// terrain, walls, rocks and houses). The growth benchmarks build 100 and 400 tanks in
// turn, three times each, and print cost(400)/cost(100) from the medians of that one run,
// so a loaded machine slows both sides alike. ZOLVEK_BENCH_CONTENT=DIR runs on another
// copy of the content (two builds compared on the same content).

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/collider.hpp"
#include "game/battle/tank.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Map { Open, Versus };

constexpr float kDt = 1.0f / 60;
constexpr int kSettleFrames = 120;
constexpr int kMeasuredFrames = 300;

/// The game's content, or ZOLVEK_BENCH_CONTENT's (to compare two builds on one content).
std::string content_dir() {
    const char* other = std::getenv("ZOLVEK_BENCH_CONTENT");
    return other ? other : std::string(ZOLVEK_SOURCE_DIR) + "/content";
}

/// A battle of `n` tanks on `map`, settled; null (with `error` set) when content is missing.
std::unique_ptr<zk::Engine> make_battle(Map map, int n, std::string& error) {
    auto engine = std::make_unique<zk::Engine>(zk::EngineConfig{content_dir(), 1, true});
    float spacing = 20, row_gap = 15, front = 40;
    if (map == Map::Open) {
        auto& ground = engine->create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<zk::BoxCollider>().size = {800, 1, 800};
        for (int i = 0; i < 24; ++i) { // cover blocks across the middle
            auto& wall = engine->create_object("Cover");
            wall.transform().set_position({-276.0f + 24 * i, 2, 0});
            wall.add_component<zk::BoxCollider>().size = {8, 4, 3};
        }
    } else {
        if (!engine->spawn_template("VersusMap")) {
            error = "versus map template missing";
            return nullptr;
        }
        // Rows of 20 within the map's flat battlefield, the sides facing each other.
        spacing = 7, row_gap = 5, front = 20;
    }
    const int per_row = 20;
    for (int i = 0; i < n; ++i) {
        const bool red = i % 2 == 0;
        zk::GameObject* tank = engine->spawn_template(red ? "AITankRed" : "AITankBlue");
        if (!tank) {
            error = "AI tank template missing";
            return nullptr;
        }
        const int k = i / 2;
        const float x = -spacing * (per_row - 1) / 2 + spacing * static_cast<float>(k % per_row);
        const float z = (red ? 1.0f : -1.0f) * (front + row_gap * static_cast<float>(k / per_row));
        tank->transform().set_position({x, 1.2f, z});
        if (red) tank->transform().set_rotation(zk::euler(0, 180, 0));
        if (Tank* t = tank->get_component<Tank>()) t->HP = 1000000;
    }
    for (int i = 0; i < kSettleFrames; ++i) engine->tick(kDt);
    return engine;
}

/// The measured part (named so a profiler can collect only it): seconds per frame.
[[gnu::noinline]] double measured_frames(zk::Engine& engine) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kMeasuredFrames; ++i) engine.tick(kDt);
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    return d.count() / kMeasuredFrames;
}

int alive(zk::Engine& engine) {
    return static_cast<int>(engine.find_objects_of_type<Tank>().size());
}

/// One fresh battle per iteration (three, of which the median counts); the time reported
/// is the cost of one measured frame.
void frame_cost(benchmark::State& state, Map map) {
    const int n = static_cast<int>(state.range(0));
    zk::set_console_log(false);
    int living = 0;
    for (auto _ : state) {
        std::string error;
        auto engine = make_battle(map, n, error);
        if (!engine) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(measured_frames(*engine));
        living = alive(*engine);
    }
    state.counters["tanks"] = n;
    state.counters["alive_at_end"] = living;
    zk::set_console_log(true);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// cost(400)/cost(100) from one run: the two counts built in turn, three times each.
void growth(benchmark::State& state, Map map) {
    zk::set_console_log(false);
    for (auto _ : state) {
        std::vector<double> small, large;
        for (int round = 0; round < 3; ++round)
            for (int n : {100, 400}) {
                std::string error;
                auto engine = make_battle(map, n, error);
                if (!engine) {
                    state.SkipWithError(error.c_str());
                    return;
                }
                const double cost = measured_frames(*engine);
                if (alive(*engine) != n) {
                    state.SkipWithError("a tank died during the measured frames");
                    return;
                }
                (n == 100 ? small : large).push_back(cost);
            }
        const double s = median(small), l = median(large);
        state.SetIterationTime(l);
        state.counters["ms_100"] = s * 1e3;
        state.counters["ms_400"] = l * 1e3;
        state.counters["ratio_400_to_100"] = l / s;
    }
    zk::set_console_log(true);
}

void BM_FrameOfAITankBattle(benchmark::State& state) { frame_cost(state, Map::Open); }
void BM_FrameOfVersusMapBattle(benchmark::State& state) { frame_cost(state, Map::Versus); }
void BM_GrowthOpenGround(benchmark::State& state) { growth(state, Map::Open); }
void BM_GrowthVersusMap(benchmark::State& state) { growth(state, Map::Versus); }

} // namespace

BENCHMARK(BM_FrameOfAITankBattle)->Arg(20)->Arg(100)->Arg(400)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOfVersusMapBattle)->Arg(20)->Arg(100)->Arg(400)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowthOpenGround)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowthVersusMap)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

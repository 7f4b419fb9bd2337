// Navigation on a battle-sized map: 400 x 400 m of rolling heightfield terrain with
// 40 buildings and walls. Measures the mesh build, 1,000 path queries between
// scattered points, and one frame of 20 agents following their paths.

#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"
#include "engine/nav/nav_geometry.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/nav/navigation.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

/// A small fixed generator so every run measures the same map and the same queries.
struct Lcg {
    // The seed is part of the map: every new Lcg starts here, so changing it moves the buildings,
    // the query points and the agents together.
    uint32_t s = 12345;
    // The multiplication wraps modulo 2^32, which unsigned arithmetic allows. Dropping the low 8
    // bits leaves 24, as many as a float holds exactly, so the result lies in [0, 1) and never
    // rounds up to 1. For example, s >> 8 equal to 8388608 gives 0.5.
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

zk::NavGeometry battle_map() {
    zk::NavGeometry g;
    constexpr int kSamples = 201; // 2 m apart
    std::vector<float> heights(kSamples * kSamples);
    for (int r = 0; r < kSamples; ++r)
        for (int c = 0; c < kSamples; ++c)
            heights[static_cast<size_t>(r * kSamples + c)] =
                3.0f * std::sin(static_cast<float>(c) * 0.05f) *
                std::cos(static_cast<float>(r) * 0.04f);
    // 201 samples make 200 gaps of 2 m, hence 400 m, and the -200 offset centres the terrain on
    // the origin.
    g.add_heightfield(heights, kSamples, kSamples, zk::Vec2(2, 2), zk::Vec3(-200, 0, -200));
    Lcg rng;
    for (int i = 0; i < 40; ++i) {
        // Even the largest box turned cornerwise reaches about 17 m from its centre, so with
        // centres within 180 m it stays inside the 200 m edge.
        const zk::Vec3 center(rng.range(-180, 180), 2, rng.range(-180, 180));
        // These are half sizes: with the centre at height 2 the tops stand at 5 to 8 m, above the
        // terrain's highest possible 3 m.
        const zk::Vec3 half(rng.range(2, 12), rng.range(3, 6), rng.range(2, 12));
        g.add_box(center, half, zk::euler(0, rng.range(0, 90), 0));
    }
    return g;
}

// Built on the first call and then shared by reference, so all three benchmarks work on identical
// geometry.
const zk::NavGeometry& map() {
    static const zk::NavGeometry g = battle_map();
    return g;
}

void BM_BuildBattleMap(benchmark::State& state) {
    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{}};
    auto& nav = engine.subsystem<zk::Navigation>();
    for (auto _ : state)
        benchmark::DoNotOptimize(nav.build(map()));
    state.counters["tiles"] = nav.stats().tiles;
    state.counters["polygons"] = nav.stats().polygons;
    state.counters["input_triangles"] = nav.stats().input_triangles;
}
// The iteration count is fixed at five instead of being left to the library.
BENCHMARK(BM_BuildBattleMap)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_1000PathQueries(benchmark::State& state) {
    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{}};
    auto& nav = engine.subsystem<zk::Navigation>();
    // One build before the loop; the timed part only queries the finished mesh.
    nav.build(map());
    Lcg rng;
    std::vector<std::pair<zk::Vec3, zk::Vec3>> pairs;
    for (int i = 0; i < 1000; ++i)
        pairs.push_back({zk::Vec3(rng.range(-190, 190), 0, rng.range(-190, 190)),
                         zk::Vec3(rng.range(-190, 190), 0, rng.range(-190, 190))});
    int found = 0, complete = 0;
    double corners = 0;
    zk::NavPath path;
    for (auto _ : state) {
        // Cleared on each pass so that the reported counts describe one run over the 1,000 pairs,
        // however many iterations the library chooses.
        found = complete = 0;
        corners = 0;
        for (const auto& [from, to] : pairs) {
            if (nav.calculate_path(from, to, path)) {
                ++found;
                if (path.status == zk::NavPathStatus::Complete) ++complete;
                corners += static_cast<double>(path.corners.size());
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.counters["complete"] = complete;
    // The mean runs over every path found, including those whose status is not Complete; with none
    // found it reports 0 instead of dividing by zero.
    state.counters["mean_corners"] = found ? corners / found : 0;
}
BENCHMARK(BM_1000PathQueries)->Unit(benchmark::kMillisecond);

void BM_FrameOf20Agents(benchmark::State& state) {
    zk::set_console_log(false);
    // Declared before the engine, so the source is in place when the engine is constructed and is
    // removed only after the engine is gone.
    zk::ScopedNavGeometrySource source([](zk::Engine&, zk::NavGeometry& g) { g.append(map()); });
    zk::Engine engine{zk::EngineConfig{}};
    Lcg rng;
    std::vector<zk::NavMeshAgent*> agents;
    for (int i = 0; i < 20; ++i) {
        auto& go = engine.create_object("Agent");
        go.transform().set_position(zk::Vec3(rng.range(-150, 150), 0, rng.range(-150, 150)));
        auto& a = go.add_component<zk::NavMeshAgent>();
        a.speed = 8;
        agents.push_back(&a);
    }
    engine.tick(1.0f / 60);
    for (auto _ : state) {
        // Keep every agent busy: a new goal for any that has arrived.
        state.PauseTiming();
        // Picking goals happens while the clock is stopped; only the tick that follows is
        // measured.
        for (auto* a : agents)
            if (!a->has_path)
                a->set_destination(zk::Vec3(rng.range(-190, 190), 0, rng.range(-190, 190)));
        state.ResumeTiming();
        engine.tick(1.0f / 60);
    }
}
BENCHMARK(BM_FrameOf20Agents)->Unit(benchmark::kMicrosecond);

} // namespace

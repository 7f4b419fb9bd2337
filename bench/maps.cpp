// One row per battle map: the load from the scene request to the first frame (the
// navigation mesh is built on first use, inside that frame), the cost of a battle frame
// headless (physics, AI, rules; no drawing) and of a battle frame drawn at 1280x720 with
// the interface, at the default quality. The game aims at 120 frames per second and at a
// load under a second.

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/ui_draw.hpp"
#include "engine/render/ui_overlay.hpp"
#include "engine/ui/ui_system.hpp"

#include "support/battle_drawing.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

const char* const kMaps[] = {"zolvek", "zolvek_duikang", "AF_shamo", "buyudao", "Demo5", "shamo",
                             "Demo1",  "AF_OldTown",     "AF_FPS",   "Battlefield", "Classic", "Invasion"};

const char* map_of(const benchmark::State& state) { return kMaps[state.range(0)]; }

void BM_MapLoad(benchmark::State& state) {
    zk::set_console_log(false);
    for (auto _ : state) {
        zk::Engine engine(zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
        if (auto e = engine.load_scene_now(map_of(state))) {
            state.SkipWithError(e->text().c_str());
            return;
        }
        engine.tick(1.0f / 120);
    }
    state.SetLabel(map_of(state));
}

void BM_MapFrameHeadless(benchmark::State& state) {
    zk::set_console_log(false);
    zk::Engine engine(zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
    if (auto e = engine.load_scene_now(map_of(state))) {
        state.SkipWithError(e->text().c_str());
        return;
    }
    // Two seconds in: the tanks are under way and the paths planned.
    for (int i = 0; i < 240; ++i) engine.tick(1.0f / 120);
    for (auto _ : state) engine.tick(1.0f / 120);
    state.SetLabel(map_of(state));
}

struct DrawnFrame {
    double ms = 0;
    double draw_calls = 0;
    double triangles = 0;
    /// Per pass of the frame (each finished before the next is timed), and the HUD.
    zk::RenderStats passes;
    double hud_ms = 0;
};

// The same battle moment drawn `frames` times, with the map's scenery merged or each
// part through its own renderer.
DrawnFrame drawn_frame(zk::Window& window, const char* map, bool merged, int frames, benchmark::State* state) {
    zk::Engine engine(zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, false});
    engine.content().merge_map_scenery = merged;
    engine.subsystem<zk::RenderSystem>();
    zk::QualitySettings::set_level(3, true);
    if (auto e = engine.load_scene_now(map)) {
        if (state) state->SkipWithError(e->text().c_str());
        return {};
    }
    BattleDrawing drawing(engine, window);
    for (int i = 0; i < 60; ++i) drawing.frame(1.0f / 120);
    DrawnFrame out;
    const auto t0 = std::chrono::steady_clock::now();
    if (state) {
        for (auto _ : *state) {
            drawing.frame(1.0f / 120);
            glFinish();
        }
    } else {
        for (int i = 0; i < frames; ++i) {
            drawing.frame(1.0f / 120);
            glFinish();
        }
    }
    const double n = state ? static_cast<double>(state->iterations()) : frames;
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
    auto& renderer = engine.subsystem<zk::RenderSystem>();
    out.draw_calls = renderer.last_frame().draw_calls;
    out.triangles = static_cast<double>(renderer.last_frame().triangles);
    out.passes = renderer.last_frame();
    if (state) {
        // Where the frame goes: the passes one by one over a few more frames.
        renderer.measure_passes = true;
        constexpr int kPassFrames = 10;
        zk::RenderStats sum;
        for (int i = 0; i < kPassFrames; ++i) {
            engine.tick(1.0f / 120);
            const zk::RenderStats& s = renderer.last_frame();
            for (size_t p = 0; p < zk::RenderStats::kPasses; ++p) sum.pass_ms[p] += s.pass_ms[p] / kPassFrames;
            const auto t0 = std::chrono::steady_clock::now();
            drawing.overlay().draw(engine);
            glFinish();
            out.hud_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
                          kPassFrames;
            window.swap();
        }
        renderer.measure_passes = false;
        std::copy(std::begin(sum.pass_ms), std::end(sum.pass_ms), std::begin(out.passes.pass_ms));
    }
    return out;
}

// The timed loop draws the merged scenery, as the game does; the same moment without
// merging is drawn first (as many frames) for the ratios.
void BM_MapFrameRendered(benchmark::State& state) {
    zk::set_console_log(false);
    auto window = open_bench_window(state);
    if (!window) return;
    const DrawnFrame merged = drawn_frame(*window, map_of(state), true, 0, &state);
    if (state.error_occurred()) return;
    const int frames = static_cast<int>(std::clamp<benchmark::IterationCount>(state.iterations(), 30, 300));
    const DrawnFrame unmerged = drawn_frame(*window, map_of(state), false, frames, nullptr);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = merged.draw_calls;
    state.counters["triangles"] = merged.triangles;
    state.counters["unmerged_draw_calls"] = unmerged.draw_calls;
    state.counters["unmerged_ms"] = unmerged.ms;
    state.counters["draw_call_ratio"] = merged.draw_calls / std::max(1.0, unmerged.draw_calls);
    state.counters["ms_ratio"] = merged.ms / std::max(1e-9, unmerged.ms);
    for (size_t p = 0; p < zk::RenderStats::kPasses; ++p) {
        const std::string name = zk::RenderStats::kPassNames[p];
        state.counters["ms_" + name] = merged.passes.pass_ms[p];
        state.counters["tri_" + name] = static_cast<double>(merged.passes.pass_triangles[p]);
        state.counters["calls_" + name] = merged.passes.pass_draw_calls[p];
    }
    state.counters["ms_hud"] = merged.hud_ms;
    state.SetLabel(map_of(state));
}

constexpr int kCount = static_cast<int>(sizeof(kMaps) / sizeof(kMaps[0]));

} // namespace

BENCHMARK(BM_MapLoad)->ArgName("map")->DenseRange(0, kCount - 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapFrameHeadless)->ArgName("map")->DenseRange(0, kCount - 1)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_MapFrameRendered)->ArgName("map")->DenseRange(0, kCount - 1)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

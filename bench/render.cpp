// Frames per second of the real battle scenes at 1280x720 on this machine's GL (Mesa's
// software renderer, llvmpipe, here), the battle running and the HUD drawn over it, at
// every quality level. The game aims at 120 frames a second at its default quality.
//
// Each run also times every pass of the frame on its own (the picture finished after
// each, so the figures add up to a little more than a frame): shadows, opaque meshes,
// terrain, grass, sky, blended things, the copy to the screen and the HUD.
//
// llvmpipe takes its thread count from LP_NUM_THREADS when the first window opens, so
// one thread is a second run: LP_NUM_THREADS=1 ./game bench render. The counter
// "threads" says which ran (0: the driver's default, one per core).

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/ui_draw.hpp"
#include "engine/render/ui_overlay.hpp"
#include "engine/ui/ui_system.hpp"

#include "support/battle_drawing.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

const char* const kScenes[] = {"zolvek_duikang", "Battlefield"};

void BM_RenderBattle(benchmark::State& state) {
    const std::string scene = kScenes[state.range(0)];
    const int level = static_cast<int>(state.range(1));
    state.SetLabel(scene + " " + zk::QualitySettings::names().at(static_cast<size_t>(level)));
    auto window = open_bench_window(state);
    if (!window) return;
    zk::set_console_log(false);
    {
        zk::Engine engine(zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, false});
        auto& renderer = engine.subsystem<zk::RenderSystem>();
        zk::QualitySettings::set_level(level, true);
        if (auto e = engine.load_scene_now(scene)) {
            state.SkipWithError(e->text().c_str());
            return;
        }
        BattleDrawing drawing(engine, *window);
        // Warm up: meshes and textures reach the GPU, the font atlas settles, the
        // battle's tanks set off.
        for (int i = 0; i < 30; ++i)
            drawing.frame(1.0f / 60);
        for (auto _ : state) {
            drawing.frame(1.0f / 60);
            glFinish();
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["draw_calls"] = renderer.last_frame().draw_calls;
        state.counters["triangles"] = static_cast<double>(renderer.last_frame().triangles);
        state.counters["scale"] = zk::QualitySettings::render_scale();
        const char* threads = std::getenv("LP_NUM_THREADS");
        state.counters["threads"] = threads ? std::atoi(threads) : 0;

        // The passes one by one, over a few more frames.
        renderer.measure_passes = true;
        zk::RenderStats sum;
        double ui_ms = 0;
        constexpr int kPassFrames = 10;
        for (int i = 0; i < kPassFrames; ++i) {
            engine.tick(1.0f / 60);
            const zk::RenderStats& s = renderer.last_frame();
            for (size_t p = 0; p < zk::RenderStats::kPasses; ++p) sum.pass_ms[p] += s.pass_ms[p];
            const auto t0 = std::chrono::steady_clock::now();
            drawing.overlay().draw(engine);
            glFinish();
            ui_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            window->swap();
        }
        renderer.measure_passes = false;
        for (size_t p = 0; p < zk::RenderStats::kPasses; ++p)
            state.counters[std::string("ms_") + zk::RenderStats::kPassNames[p]] = sum.pass_ms[p] / kPassFrames;
        state.counters["ms_hud"] = ui_ms / kPassFrames;

    }
    zk::set_console_log(true);
    zk::QualitySettings::set_level(zk::QualitySettings::kDefaultLevel, true);
}

} // namespace

BENCHMARK(BM_RenderBattle)
    ->ArgNames({"scene", "quality"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

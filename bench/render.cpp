// Frames per second of the demo scene at 1280x720 on this machine's GL (Mesa llvmpipe
// here), with the UI overlay, at the quality levels the game uses (1, 3, 4).
// The game aims at 120 frames per second.

#include "engine/core/engine.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/ui_draw.hpp"
#include "engine/render/ui_overlay.hpp"
#include "engine/ui/ui_system.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace {

// Opens a hidden window, loads a scene at the requested quality level and times whole frames:
// engine tick, overlay drawing, buffer swap and a wait for GL to finish. The painter registered
// here passes the UI system's two draw lists to the overlay. GPU resources are released at the end
// while the window and its context still exist.
void BM_RenderDemo(benchmark::State& state) {
    // The final 0 keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    zk::WindowOptions o;
    o.width = 1280;
    o.height = 720;
    o.hidden = true;
    std::string error;
    auto window = zk::Window::open(o, error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        zk::Engine engine(zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, false});
        engine.subsystem<zk::RenderSystem>();
        zk::QualitySettings::set_level(static_cast<int>(state.range(0)), true);
        if (auto e = engine.load_scene_now("Demo")) {
            state.SkipWithError(e->text().c_str());
            return;
        }
        zk::UiOverlay overlay(window->handle(), window->gl_context());
        const int painter = zk::UiOverlay::add_painter([](zk::Engine& eng, zk::UiOverlay& ui) {
            if (auto* s = eng.find_subsystem<zk::UiSystem>()) {
                zk::paint_draw_list(s->widget_draw_list(), ui);
                zk::paint_draw_list(s->gui_draw_list(), ui);
            }
        });
        // Warm up: meshes and textures reach the GPU, the font atlas settles.
        for (int i = 0; i < 5; ++i) {
            engine.tick(1.0f / 120);
            overlay.draw(engine);
            window->swap();
        }
        for (auto _ : state) {
            engine.tick(1.0f / 120);
            overlay.draw(engine);
            window->swap();
            // GL may queue commands and return early; waiting here charges each frame's drawing to
            // its own iteration.
            glFinish();
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        // Taken from the last frame drawn, not averaged over the run.
        state.counters["draw_calls"] = engine.subsystem<zk::RenderSystem>().last_frame().draw_calls;
        state.counters["triangles"] = static_cast<double>(engine.subsystem<zk::RenderSystem>().last_frame().triangles);
        // Painters are registered outside the engine, so one left behind would still be there in
        // the next quality level's run.
        zk::UiOverlay::remove_painter(painter);
        engine.subsystem<zk::RenderSystem>().release_gpu();
        overlay.shutdown();
    }
    // The level is global and outlives the engine, so it is set back to 3.
    zk::QualitySettings::set_level(3, true);
}

} // namespace

// Wall time is used because rendering may run on other threads, whose work the main thread's CPU
// time would miss.
BENCHMARK(BM_RenderDemo)->ArgName("quality")->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

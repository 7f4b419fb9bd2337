#pragma once
// A loaded scene drawn into a window as `play` draws it (the scene, then the HUD's
// widgets and drawing pass on top), for the benchmarks that time drawn frames. It
// removes its HUD painter and frees the scene's GPU copies when it goes.

#include "engine/core/engine.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/ui_draw.hpp"
#include "engine/render/ui_overlay.hpp"
#include "engine/ui/ui_system.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

// The hidden 1280x720 window the drawn-frame benchmarks draw into (sound muted), or
// none, with the benchmark marked skipped and the reason given, where none can open.
inline std::unique_ptr<zk::Window> open_bench_window(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    zk::WindowOptions o;
    o.width = 1280;
    o.height = 720;
    o.hidden = true;
    std::string error;
    auto window = zk::Window::open(o, error);
    if (!window) state.SkipWithError(error.c_str());
    return window;
}

class BattleDrawing {
  public:
    BattleDrawing(zk::Engine& engine, zk::Window& window)
        : engine_(engine), window_(window), overlay_(window.handle(), window.gl_context()) {
        painter_ = zk::UiOverlay::add_painter([](zk::Engine& eng, zk::UiOverlay& ui) {
            if (auto* s = eng.find_subsystem<zk::UiSystem>()) {
                zk::paint_ui(*s, ui);
            }
        });
    }
    ~BattleDrawing() {
        zk::UiOverlay::remove_painter(painter_);
        engine_.subsystem<zk::RenderSystem>().release_gpu();
        overlay_.shutdown();
    }
    BattleDrawing(const BattleDrawing&) = delete;
    BattleDrawing& operator=(const BattleDrawing&) = delete;

    /// One frame: the world steps by dt, the scene and the HUD are drawn and shown.
    void frame(float dt) {
        engine_.tick(dt);
        overlay_.draw(engine_);
        window_.swap();
    }
    zk::UiOverlay& overlay() { return overlay_; }

  private:
    zk::Engine& engine_;
    zk::Window& window_;
    zk::UiOverlay overlay_;
    int painter_ = 0;
};

#include "engine/platform/game_loop.hpp"

#include "engine/audio/audio_system.hpp"
#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/device/device.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/ui_draw.hpp"
#include "engine/render/ui_overlay.hpp"
#include "engine/sim/input_script.hpp"
#include "engine/sim/replay.hpp"
#include "engine/store/profile_store.hpp"
#include "engine/ui/ui_system.hpp"

#include <epoxy/gl.h>

#include <SDL.h>

#include "engine/core/log.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <optional>
#include <cstdlib>
#include <ostream>
#include <thread>

namespace zk {

void fill_graphics_info(Engine& engine, const Window& w) {
    auto str = [](GLenum e) {
        const auto* s = reinterpret_cast<const char*>(glGetString(e));
        return std::string(s ? s : "");
    };
    Device& d = engine.subsystem<Device>();
    d.graphics.name = str(GL_RENDERER);
    d.graphics.vendor = str(GL_VENDOR);
    d.graphics.version = "OpenGL " + str(GL_VERSION);
    d.graphics.type = "OpenGLCore";
    GLint targets = 1;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &targets);
    d.graphics.render_targets = targets;
    d.screen_width = w.width();
    d.screen_height = w.height();
    d.native_window = w.handle();
}

/// Frames drawn before a screenshot even when --skip-seconds would skip them.
constexpr unsigned long long kDrawnBeforePicture = 12;

std::string check_play_options(const PlayOptions& o) {
    if (o.skip_seconds <= 0) return {};
    if (o.screenshot.empty()) return "--skip-seconds only works with --screenshot";
    // Screenshot frames are 1/120 s each.
    const auto skipped = static_cast<unsigned long long>(std::ceil(o.skip_seconds * 120.0 - 1e-6));
    if (o.frames < skipped) {
        std::ostringstream s;
        s << "--skip-seconds " << o.skip_seconds << " skips " << skipped << " frames, but --frames is " << o.frames
          << ": give --frames at least " << skipped << " (for example " << skipped + kDrawnBeforePicture << ")";
        return s.str();
    }
    return {};
}

bool sound_output_likely() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists("/dev/snd", ec) && !fs::is_empty("/dev/snd", ec)) return true;
    if (const char* p = std::getenv("PULSE_SERVER"); p && *p) return true;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r)
        if (fs::exists(fs::path(r) / "pulse" / "native", ec) || fs::exists(fs::path(r) / "pipewire-0", ec)) return true;
    return false;
}

int run_windowed(const PlayOptions& o, std::ostream& out, std::ostream& err) {
    // Headless machines have no sound card either; SDL's dummy driver keeps the mixer
    // (and its timing) working without ALSA noise.
    // So do many machines with a display (a virtual X server): the sound library would
    // print driver errors for every device it tries.
    if ((!Window::display_available() || !sound_output_likely()) && !std::getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The battle's own chatter (every hit is logged) stays off the console unless asked.
    set_console_level(o.verbose ? LogLevel::Info : LogLevel::Warning);
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.hidden = o.hidden || !o.screenshot.empty();
    wo.transparent = o.transparent_window;
    std::string error;
    auto window = Window::open(wo, error);
    if (!window) {
        err << "zolvek: " << error << "\n";
        return 1;
    }
    int status = 0;
    {
        Engine engine(EngineConfig{o.content_dir, o.seed, false});
        engine.content().merge_map_scenery = !o.unmerged_scenery;
        if (engine.content().table_error()) {
            err << engine.content().table_error()->text() << "\n";
            return 1;
        }
        engine.subsystem<RenderSystem>();
        engine.subsystem<AudioSystem>();
        fill_graphics_info(engine, *window);
        // Battles are recorded from their first frame, so the recorder is there before
        // any scene comes in.
        ReplayRecorder* recorder = nullptr;
        if (!o.record_file.empty() || !o.replay_dir.empty()) {
            recorder = &engine.subsystem<ReplayRecorder>();
            recorder->first_seed = o.seed;
            recorder->fixed_file = o.record_file;
            recorder->folder = o.replay_dir;
        }
        UiOverlay overlay(window->handle(), window->gl_context());
        window->on_event = [&](const SDL_Event& e) {
            overlay.process_event(e);
            // Typing goes to the focused input field of the UI.
            auto* ui = engine.find_subsystem<UiSystem>();
            if (!ui) return;
            // Tab steps through the screen's input fields (into the first one as well).
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_TAB)
                return ui->text_tab((e.key.keysym.mod & KMOD_SHIFT) != 0);
            if (!ui->focused_field()) return;
            if (e.type == SDL_TEXTINPUT) ui->text_input(e.text.text);
            else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKSPACE) ui->text_backspace();
            else if (e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER))
                ui->text_submit();
        };
        SDL_StartTextInput();
        const int painter = UiOverlay::add_painter([](Engine& eng, UiOverlay& ui) {
            if (auto* s = eng.find_subsystem<UiSystem>()) {
                paint_ui(*s, ui);
            }
        });

        std::optional<InputScript> script;
        if (!o.script.empty()) {
            auto s = InputScript::load(o.script.string());
            if (auto* e = std::get_if<ContentError>(&s)) {
                err << "zolvek: " << e->text() << "\n";
                return 1;
            }
            script = std::move(std::get<InputScript>(s));
        }

        std::string scene = o.scene;
        if (scene.empty() && engine.content().scene_at(0)) scene = engine.content().scene_at(0)->name;
        if (auto e = engine.load_scene_now(scene)) {
            err << e->text() << "\n";
            return 1;
        }
        if (o.on_scene_loaded) {
            std::string failure;
            if (!o.on_scene_loaded(engine, failure)) {
                err << "zolvek: " << failure << "\n";
                return 1;
            }
        }
        if (o.screenshot.empty())
            out << "zolvek: playing '" << scene << "' on " << window->renderer_name() << " (F11: full screen)\n";

        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        unsigned long long frame = 0;
        const auto started_waiting = Clock::now();
        const bool fixed = !o.screenshot.empty();
        while (window->poll_events(engine.input) && !engine.quit_requested()) {
            const auto now = Clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (fixed) dt = 1.0f / 120.0f;
            if (fixed && o.ready && frame == 0 && !o.ready(engine)) {
                // Waiting for the rest of the game (another player): undrawn, in real time.
                if (Clock::now() > started_waiting + std::chrono::seconds(60)) {
                    err << "zolvek: gave up waiting a minute for the other player\n";
                    status = 1;
                    break;
                }
                RenderSystem::set_gpu_available(false);
                engine.tick(1.0f / 120.0f);
                RenderSystem::set_gpu_available(true);
                std::this_thread::sleep_for(std::chrono::microseconds(8333));
                continue;
            }
            // A script's events land after the window's own input, so they win in a frame.
            if (script)
                for (auto& e : script->apply(engine, frame + 1, engine.time.real_time))
                    engine.emit_log(LogLevel::Error, "input script: " + e);
            // The last frames before the picture are always drawn: text takes a frame
            // or two to have its first-used glyphs in place.
            const bool closing = fixed && frame + kDrawnBeforePicture >= o.frames;
            const bool drawn = !fixed || closing || engine.time.time >= o.skip_seconds;
            RenderSystem::set_gpu_available(drawn);
            if (recorder) recorder->before_tick(engine, dt);
            engine.tick(dt);
            RenderSystem::set_gpu_available(true);
            window->apply_cursor(engine.input);
            // SDL keeps the screen awake by default; a component asking for it keeps it so
            // even where the desktop allowed blanking (SDL_VIDEO_ALLOW_SCREENSAVER).
            if (engine.subsystem<Device>().screen_never_sleeps && SDL_IsScreenSaverEnabled())
                SDL_DisableScreenSaver();
            if (drawn) overlay.draw(engine);
            ++frame;
            if (fixed && frame >= std::max<unsigned long long>(1, o.frames)) {
                // The battle recorded is the one in the picture, not the lingering after.
                if (recorder) recorder->finish(engine);
                if (!window->save_png(o.screenshot, error)) {
                    err << "zolvek: " << error << "\n";
                    status = 1;
                } else {
                    out << "zolvek: wrote " << o.screenshot.string() << " (" << window->width() << "x"
                        << window->height() << ", frame " << frame << ")\n";
                    if (o.describe_picture) out << o.describe_picture(engine) << "\n";
                }
                const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(o.linger_seconds));
                RenderSystem::set_gpu_available(false);
                while (Clock::now() < until && !engine.quit_requested() && (!o.linger_while || o.linger_while(engine))) {
                    engine.tick(1.0f / 120.0f);
                    std::this_thread::sleep_for(std::chrono::microseconds(8333));
                }
                RenderSystem::set_gpu_available(true);
                break;
            }
            if (drawn) window->swap();
            if (!fixed && o.frames > 0 && frame >= o.frames) break;
            // The replays screen asked for a replay: the caller plays it in the viewer.
            if (!fixed && replay_requested()) break;
            // Pace to the target frame rate; -1 runs as fast as the machine allows.
            const int target = engine.time.target_frame_rate;
            if (!fixed && target > 0) {
                const auto due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
                auto left = due - Clock::now();
                if (left > std::chrono::milliseconds(2)) std::this_thread::sleep_for(left - std::chrono::milliseconds(1));
                while (Clock::now() < due) {
                }
            }
        }
        if (recorder) recorder->finish(engine);
        if (auto* r = engine.find_subsystem<RenderSystem>()) r->release_gpu();
        UiOverlay::remove_painter(painter);
        overlay.shutdown();
    }
    return status;
}

} // namespace zk

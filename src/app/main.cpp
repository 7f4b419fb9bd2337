// zolvek: the game's executable. Verbs: play (the game), sim (the harness).

#include "engine/core/engine.hpp"
#include "engine/content/content.hpp"
#include "engine/platform/game_loop.hpp"
#include "engine/platform/window.hpp"
#include "engine/sim/harness.hpp"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {

std::filesystem::path default_content() { return std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content"; }

/// Without a display, play runs the first scene headless and reports on it.
int play_headless(const std::filesystem::path& content, const std::string& scene_name, double seconds) {
    std::cout << "zolvek: no display, so no window: running the scene headless instead.\n"
                 "        (set DISPLAY for a window, or use --screenshot FILE to render offscreen)\n";
    zk::Engine engine(zk::EngineConfig{content, 1, true});
    if (engine.content().table_error()) {
        std::cerr << engine.content().table_error()->text() << "\n";
        return 1;
    }
    std::string scene = scene_name;
    if (scene.empty() && engine.content().scene_at(0)) scene = engine.content().scene_at(0)->name;
    if (auto e = engine.load_scene_now(scene)) {
        std::cerr << e->text() << "\n";
        return 1;
    }
    const float dt = 1.0f / 120.0f;
    const auto frames = static_cast<unsigned long long>(seconds / dt);
    for (unsigned long long f = 0; f < frames && !engine.quit_requested(); ++f) {
        engine.tick(dt);
        if (engine.time.frame_count % 120 == 0)
            std::cout << "t=" << engine.time.time << "s scene=" << engine.scene_name()
                      << " objects=" << engine.objects().size() << "\n";
    }
    std::cout << "zolvek: ran " << engine.time.frame_count << " frames of '" << engine.scene_name() << "'.\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Zolvek, a tank-battle game"};
    app.require_subcommand(1);
    std::filesystem::path content = default_content();

    auto* play = app.add_subcommand("play", "start the game");
    std::string play_scene;
    double play_seconds = 10;
    play->add_option("--content", content, "content folder");
    play->add_option("--scene", play_scene, "scene to start in (default: build index 0)");
    play->add_option("--seconds", play_seconds, "headless: seconds of game time to run");
    zk::PlayOptions po;
    std::string screenshot;
    play->add_option("--screenshot", screenshot, "render offscreen and write a PNG after --frames frames");
    play->add_option("--frames", po.frames, "frames to run (with --screenshot: before the picture, default 60)");
    play->add_option("--width", po.width, "window width in pixels")->check(CLI::Range(16, 16384));
    play->add_option("--height", po.height, "window height in pixels")->check(CLI::Range(16, 16384));
    play->add_option("--seed", po.seed, "random seed");
    play->add_option("--script", po.script, "input script played on top of the window's input (as for sim)");

    auto* sim = app.add_subcommand("sim", "run the simulation harness and print JSON");
    zk::SimOptions o;
    bool list = false;
    sim->add_option("--content", content, "content folder");
    sim->add_option("--scene", o.scene, "scene name (default: build index 0)");
    sim->add_option("--set", o.sets, "path=value applied after the scene loads (repeatable)");
    sim->add_option("--dump", o.dumps, "value path printed at the end (repeatable)");
    sim->add_option("--dump-every", o.dump_every, "also dump every K frames");
    sim->add_flag("--dump-gui", o.dump_gui, "include the drawing pass of every frame");
    sim->add_option("--script", o.script, "input script (JSON)");
    sim->add_option("--frames", o.frames, "frames to run");
    sim->add_option("--seconds", o.seconds, "seconds to run (when --frames is not given)");
    sim->add_option("--frame-time", o.frame_time, "seconds per frame (default 1/120)");
    sim->add_option("--seed", o.seed, "random seed");
    sim->add_option("--profile", o.profile, "profile store file (default: a throwaway one)");
    sim->add_option("--language", o.language, "language name, e.g. English or ChineseSimplified");
    sim->add_flag("--pretty", o.pretty, "indent the JSON");
    sim->add_flag("--list", list, "print the scene table and exit");

    CLI11_PARSE(app, argc, argv);

    if (*play) {
        if (screenshot.empty() && !zk::Window::display_available())
            return play_headless(content, play_scene, play_seconds);
        po.content_dir = content;
        po.scene = play_scene;
        po.screenshot = screenshot;
        if (!screenshot.empty() && po.frames == 0) po.frames = 60;
        return zk::run_windowed(po, std::cout, std::cerr);
    }
    if (*sim) {
        if (list) return zk::list_scenes(content, std::cout, std::cerr);
        o.content_dir = content;
        return zk::run_sim(o, std::cout, std::cerr);
    }
    return 0;
}

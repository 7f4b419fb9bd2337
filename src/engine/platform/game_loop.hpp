#pragma once
// The windowed frame loop behind `zolvek play`: opens the window, runs a scene at the
// engine's target frame rate (vsync off), draws the UI on top, and optionally writes
// a screenshot after a number of frames.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace zk {

class Engine;
class Window;
class ReplayRecorder;

struct PlayOptions {
    std::filesystem::path content_dir;
    /// Scene name; empty = build index 0.
    std::string scene;
    /// Written after `frames` frames, then the loop ends.
    std::filesystem::path screenshot;
    /// Frames to run (0 = until the window closes).
    unsigned long long frames = 0;
    /// With a screenshot: frames starting before this many seconds of game time run
    /// without drawing, so a picture late in a battle takes little time (the last
    /// dozen frames are always drawn).
    double skip_seconds = 0;
    int width = 1280;
    int height = 720;
    unsigned long long seed = 1;
    /// Keep the window off screen.
    bool hidden = false;
    /// Open the window with an alpha channel the desktop sees, so that a TransparentWindow
    /// in a scene can make it see-through (WindowOptions::transparent).
    bool transparent_window = false;
    /// Input script (the harness format) played on top of the window's input; empty: none.
    std::filesystem::path script;
    /// Runs once the scene has loaded (the game starts a network session here); false
    /// ends the run with `error` printed.
    std::function<bool(Engine&, std::string& error)> on_scene_loaded;
    /// With a screenshot: frames start counting towards `frames` once this holds (a
    /// networked battle waits for the other player); until then the loop keeps real time.
    std::function<bool(Engine&)> ready;
    /// With a screenshot: after the picture the run goes on, undrawn and in real time,
    /// while this holds and for at most `linger_seconds`, so that another peer's picture
    /// taken a little later still shows this one. Empty: for all of `linger_seconds`.
    std::function<bool(Engine&)> linger_while;
    /// With a screenshot: what the game has to say about the picture, printed with it.
    std::function<std::string(Engine&)> describe_picture;
    double linger_seconds = 0;
    /// Echo every log line to the console; otherwise only warnings and errors.
    bool verbose = false;
    /// Draw a map's scenery part by part instead of through merged meshes (to compare
    /// the two pictures).
    bool unmerged_scenery = false;
    /// Record every battle into this folder (the player's replays), keeping the newest
    /// `replays_kept` (the profile setting "ReplaysKept" when it is there); empty: none.
    std::filesystem::path replay_dir;
    /// Record the battle into this one file (tests); empty: none.
    std::filesystem::path record_file;
};

/// Tells the engine what the window's GL offers (renderer name, screen size).
void fill_graphics_info(Engine& engine, const Window& window);

/// Runs the game in a window; returns the process exit code. Frame time is the real
/// time between frames, except with a screenshot, where every frame is 1/120 s so the
/// picture is the same on every run.
int run_windowed(const PlayOptions& options, std::ostream& out, std::ostream& err);

/// What is wrong with the options, or "" (--skip-seconds needs a screenshot and at least
/// as many frames as it skips).
std::string check_play_options(const PlayOptions& options);

/// Whether the machine looks able to play sound: a sound card, or a sound server's socket.
bool sound_output_likely();

} // namespace zk

#pragma once
// `zolvek play --replay FILE`: a recorded battle played back in the window with the
// viewer's own camera and time controls (replay_viewer.cpp lists the keys).

#include "engine/render/render_system.hpp"
#include "engine/sim/replay.hpp"
#include "engine/ui/draw_list.hpp"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace zk {

class UiSystem;

/// The viewer's keys panel: where it goes (pixels from the top left), its font size and
/// how many columns it lays the keys in.
struct KeysPanelPlace {
    Rect rect;
    float font = 17;
    int columns = 2;
};

/// Where the keys panel goes in a `width` x `height` window: clear of `taken` (what the
/// picture shows there already, pixels from the top left) and above the viewer's time
/// bar and its lines. The larger font first (17, 15, 13 px), two columns before one; of
/// the clear places the one nearest the middle just above the bar. When nothing is clear,
/// the least covered place at the smallest size.
KeysPanelPlace place_keys_panel(float width, float height, const std::vector<Rect>& taken);

/// What the battle's interface covers on the screen this frame, which the viewer's own
/// panels keep clear of: the screen canvases' panels (UiSystem::screen_panel_rects) and
/// the drawing pass's framed windows; not the world's panels and marks, nor the pass's
/// other drawings, which move with the view or come and go.
std::vector<Rect> interface_rects(const UiSystem& ui);

/// Where a battle's picture of `picture_width` x `picture_height` (the screen size it was
/// recorded at) lies in a `width` x `height` window (pixels from the top left, whole
/// pixels): as large as fits with its shape kept, in the middle, bars at the sides or at
/// the top and bottom where the shapes differ.
Rect fit_picture(int width, int height, int picture_width, int picture_height);

struct ReplayViewerOptions {
    std::filesystem::path content_dir;
    std::filesystem::path file;
    /// Window size; 0: the size the battle was played at.
    int width = 0, height = 0;
    /// Offscreen: after `frames` drawn frames (1/120 s each) write this PNG and stop.
    std::filesystem::path screenshot;
    unsigned long long frames = 60;
    /// Battle seconds to jump to before the first frame.
    double start_seconds = 0;
    /// Playback speed (0.125 ... 8) and whether it starts paused.
    double speed = 1;
    bool paused = false;
    /// 0 battle camera, 1 follow the player, 2 orbit a tank, 3 free camera.
    int camera = 0;
    bool verbose = false;
};

/// The viewer without its window: the battle played back in an engine of its own, the
/// time controls and the camera the picture is drawn from. The window loop feeds it the
/// window's input; tests feed it theirs.
class ReplayViewer {
public:
    static constexpr int kCameraBattle = 0, kCameraFollow = 1, kCameraOrbit = 2, kCameraFree = 3;

    /// `width` x `height`: the window's size (the time bar's place). `prepare` runs on
    /// each new engine before the battle loads (the window's graphics details);
    /// `drawn`: the engine draws (a window), else it plays headless.
    ReplayViewer(std::filesystem::path content_dir, Replay replay, int width, int height, bool drawn,
                 std::function<void(Engine&)> prepare = {});
    ~ReplayViewer();

    /// Starts the battle again from its first frame; the error when it cannot.
    std::string restart();
    /// Plays frames undrawn until the battle clock reaches `t` (backwards: from the start).
    void jump_to(double t);
    /// The viewer's keys and mouse of one window frame.
    void controls(const Input& in);
    /// Plays the battle frames due after `real_seconds` of real time at the speed chosen
    /// (none while paused), all but the last undrawn; the number played.
    int advance(double real_seconds);
    /// The pose the picture is drawn from; none: the battle's own camera.
    std::optional<RenderSystem::ViewPose> view();

    Engine& engine() { return *engine_; }
    ReplayPlayer& player() { return *player_; }
    const Replay& replay() const { return replay_; }
    /// Seconds into the battle.
    double battle_time() const;
    /// The playback speed factor (1/8 ... 8).
    double speed() const;
    void set_speed(double factor);
    /// The window was resized.
    void set_window_size(int width, int height) {
        width_ = width;
        height_ = height;
    }
    /// The tank the camera follows or orbits ("" for the battle and free cameras).
    std::string target_name();
    /// Where the keys panel goes this frame, clear of `taken` (interface_rects when the
    /// battle's interface shows): where it was while that stays clear and the window keeps
    /// its size, so it does not wander; placed again otherwise.
    const KeysPanelPlace& keys_panel(const std::vector<Rect>& taken);

    bool paused = false;
    bool help = true;
    int mode = kCameraBattle;
    /// Which tank the orbit camera turns round (player first, then allies, then enemies).
    int tank = 0;
    /// The orbit camera's angles (degrees) and distance; the free camera's place.
    float yaw = 0, pitch = 20, distance = 16;
    Vec3 free_pos{0, 20, -40};
    /// A refused jump's message.
    std::string status;

private:
    std::filesystem::path content_dir_;
    Replay replay_;
    int width_, height_;
    bool drawn_;
    std::function<void(Engine&)> prepare_;
    std::unique_ptr<Engine> engine_;
    ReplayPlayer* player_ = nullptr;
    double start_time_ = 0; // the battle's game clock when it began
    int speed_index_;
    double budget_ = 0;
    std::optional<KeysPanelPlace> keys_;
    int keys_width_ = 0, keys_height_ = 0;
};

/// Where a camera looking at `look_at` from `eye` can stand: `eye` itself, or the point
/// just in front of the first wall, house, rock or piece of ground between them (moving
/// bodies and the `followed` object's own colliders do not count), so the view never looks
/// through a wall or from inside a house.
Vec3 clear_view(Engine& engine, const Vec3& look_at, const Vec3& eye, const GameObject* followed);

/// Runs the viewer; the process exit code (1 when the file is refused).
int run_replay_viewer(const ReplayViewerOptions& options, std::ostream& out, std::ostream& err);

} // namespace zk

#pragma once
// `zolvek play --replay FILE`: a recorded battle played back in the window with the
// viewer's own camera and time controls (replay_viewer.cpp lists the keys).

#include <filesystem>
#include <iosfwd>

namespace zk {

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

/// Runs the viewer; the process exit code (1 when the file is refused).
int run_replay_viewer(const ReplayViewerOptions& options, std::ostream& out, std::ostream& err);

} // namespace zk

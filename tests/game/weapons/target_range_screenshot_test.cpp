// Runs the real game binary offscreen on the target range and keeps two pictures under
// the build folder: the right-hand wall after two shots (two shell marks side by side)
// and, after switching to high-explosive during the first reload, the second shell's
// blast on the wall next to the first mark.

#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace {

/// Turns the view (and with it the turret) right until the gun points level at the
/// right-hand wall and hides the interface; fires at frame 250; shows the interface
/// again to nudge the view a little further right and to press Q (high-explosive);
/// hides it once the three-second reload is over and fires again at frame 640. The
/// kind switch lives on the interface, so it only takes effect while that is shown.
const char* const kScript = R"({"events": [
    {"frame": 20, "drag": {"name": "Canvas/UI/TouchPad", "delta": [300, 115], "frames": 12, "release": true}},
    {"frame": 21, "mouse_position": [960, 250], "mouse_down": [0]}, {"frame": 40, "mouse_up": [0]},
    {"frame": 60, "keys_down": ["U"]}, {"frame": 62, "keys_up": ["U"]},
    {"frame": 250, "keys_down": ["Space"]}, {"frame": 252, "keys_up": ["Space"]},
    {"frame": 290, "keys_down": ["I"]}, {"frame": 292, "keys_up": ["I"]},
    {"frame": 300, "drag": {"name": "Canvas/UI/TouchPad", "delta": [40, 0], "frames": 8, "release": true}},
    {"frame": 301, "mouse_position": [960, 250], "mouse_down": [0]}, {"frame": 312, "mouse_up": [0]},
    {"frame": 340, "keys_down": ["Q"]}, {"frame": 342, "keys_up": ["Q"]},
    {"frame": 620, "keys_down": ["U"]}, {"frame": 622, "keys_up": ["U"]},
    {"frame": 640, "keys_down": ["Space"]}, {"frame": 642, "keys_up": ["Space"]}
]})";

std::future<zk_test::Screenshot> play(const std::string& name, int frames) {
    return std::async(std::launch::async, [name, frames] {
        return zk_test::run_screenshot(
            name, "--scene TargetRange --width 800 --height 450 --frames " + std::to_string(frames), kScript);
    });
}

bool scorch(unsigned char r, unsigned char g, unsigned char b) {
    return r < 50 && g < 50 && b < 50;
}

bool blast(unsigned char r, unsigned char g, unsigned char b) {
    return r > 235 && g > 190 && b < 235;
}

} // namespace

TEST(TargetRangeScreenshot, ShotsLeaveMarksOnTheWallAndTheHighExplosiveShellBurstsThere) {
    // Both runs at once: the marks 1.3 s after the second shot, the blast as it bursts.
    auto marks_run = play("target_range_marks", 800);
    auto he_run = play("target_range_he", 680);
    const zk_test::Screenshot marks = marks_run.get();
    const zk_test::Screenshot he = he_run.get();
    ASSERT_EQ(marks.width, 800);
    ASSERT_EQ(he.width, 800);

    // The wall runs across the picture at about y 230..260; the first shot struck it
    // at x ~350 and the second, after the nudge, at x ~395. The lit grey wall itself
    // has no near-black pixel.
    EXPECT_GT(marks.count(320, 225, 55, 40, scorch), 30) << "the first shell's mark";
    EXPECT_GT(marks.count(375, 225, 50, 40, scorch), 30) << "the second shell's mark";
    EXPECT_EQ(marks.count(100, 232, 200, 24, scorch), 0) << "the bare wall";

    EXPECT_GT(he.count(320, 225, 55, 40, scorch), 30) << "the first mark stays";
    EXPECT_GT(he.count(360, 210, 70, 65, blast), 60) << "the high-explosive blast";
    EXPECT_EQ(he.count(320, 215, 55, 60, blast), 0) << "nothing burns at the old mark";
}

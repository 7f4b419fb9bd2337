// Runs the real game binary offscreen on the versus battle, driving forward for four
// seconds, and keeps the picture as build/screenshots/versus_battle.png: a real frame
// with the team battle's clock and the two counts on the HUD and the red tanks ahead.

#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

namespace {

TEST(VersusScreenshot, ClockCountsAndEnemiesAreOnThePicture) {
    const zk_test::Screenshot shot = zk_test::run_screenshot(
        "versus_battle", "--scene zolvek_duikang --frames 480", R"({"events": [{"frame": 1, "keys_down": ["W"]}]})");
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);
    const auto white = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
    const auto blue = [](int r, int, int b) { return b > 200 && r < 150; };
    const auto red = [](int r, int g, int b) { return r > 200 && g < 130 && b < 130; };
    const auto red_tank = [](int r, int g, int b) { return r > 60 && r > 2 * g && r > 2 * b; };
    EXPECT_GT(shot.colours(), 1500u) << "a blank or flat picture has few colours";
    // The team panel sits at the top, right of the pause button: clock in the middle,
    // Blue's count on the left, Red's on the right.
    EXPECT_GT(shot.count(800, 20, 180, 40, white), 60) << "the clock text";
    EXPECT_GT(shot.count(715, 20, 115, 70, blue), 60) << "Blue's label and count";
    EXPECT_GT(shot.count(950, 20, 115, 70, red), 60) << "Red's label and count";
    // The red tanks (and their health bars) stand along the horizon band ahead.
    EXPECT_GT(shot.count(0, 232, 1280, 68, red_tank), 40) << "red tanks in view";
}

} // namespace

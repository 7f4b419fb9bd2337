// Runs the real game binary offscreen on the main menu and the gallery and keeps the
// pictures under build/screenshots/: the device report opened from the menu
// (device_report.png) and the frame-rate display switched on in the gallery
// (frame_rate_display.png), and the battle's own frame-rate display under the radar
// (battle_frame_rate.png).

#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

bool greenish(unsigned char r, unsigned char g, unsigned char b) {
    return g > 200 && r > 100 && r < 190 && b > 100 && b < 190;
}

} // namespace

TEST(DeviceScreenshot, TheMenusDeviceButtonOpensTheReport) {
    const std::string script =
        R"({"events": [{"frame": 10, "click": "DeviceCanvas/DeviceButton"}]})";
    const zk_test::Screenshot s =
        zk_test::run_screenshot("device_report", "--scene zolvek_menu --frames 60", script);
    ASSERT_FALSE(s.empty()) << s.log;
    // The panel (820 x 520 canvas units at the centre of a 1280 x 720 screen) is nearly
    // black with light lines of text on it.
    const int dark =
        s.count(250, 110, 780, 500, [](unsigned char r, unsigned char g, unsigned char b) {
            return r < 20 && g < 25 && b < 30;
        });
    const int light =
        s.count(250, 150, 780, 460, [](unsigned char r, unsigned char g, unsigned char b) {
            return r > 180 && g > 180 && b > 180;
        });
    EXPECT_GT(dark, 780 * 500 / 2);
    EXPECT_GT(light, 2000) << "the report's lines";
}

TEST(DeviceScreenshot, TheFrameRateDisplayWhenSwitchedOn) {
    const std::string script = R"({"events": [{"frame": 2, "set": {"ShowFps2.show": true}}]})";
    const zk_test::Screenshot s = zk_test::run_screenshot(
        "frame_rate_display", "--scene zolvek_gallery --frames 300", script);
    ASSERT_FALSE(s.empty()) << s.log;
    EXPECT_GT(s.count(1100, 0, 180, 50, greenish), 40) << "the green FPS text at the top right";
}

TEST(DeviceScreenshot, TheBattlesFrameRateUnderTheRadar) {
    const std::string script =
        R"({"events": [{"frame": 1, "keys_down": ["W"]}, {"frame": 2, "set": {"ShowFps2.show": true}}]})";
    const zk_test::Screenshot s = zk_test::run_screenshot(
        "battle_frame_rate", "--scene zolvek_duikang --frames 240", script);
    ASSERT_FALSE(s.empty()) << s.log;
    EXPECT_GT(s.count(1076, 234, 188, 30, greenish), 40) << "the green FPS text under the radar";
}

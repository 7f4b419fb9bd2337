// Runs the real game binary offscreen on the battle scene, fires the player's gun at
// the still red tank ahead and keeps two pictures under the build folder: the shot
// leaving the muzzle (interface hidden with U, so the flash is not under a widget) and
// the second hit destroying the tank (damage number, explosion and kill notice).

#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

/// Plays Battlefield with an input script; the picture and the game's log.
zk_test::Screenshot play(const std::string& name, const std::string& script, int frames) {
    return zk_test::run_screenshot(name, "--scene Battlefield --frames " + std::to_string(frames), script);
}

/// Lifts the view on the touch pad until the gun is about level (holding the mouse on
/// the aim stick so the release fires nothing), then holds Space from frame 300 to
/// `release`: a shot at once and another when the three-second reload is over.
std::string fire_script(bool hide_interface, int release) {
    std::string s = R"({"events": [
        {"frame": 20, "drag": {"name": "Canvas/UI/TouchPad", "delta": [0, 100], "frames": 12, "release": true}},
        {"frame": 21, "mouse_position": [960, 250], "mouse_down": [0]}, {"frame": 40, "mouse_up": [0]},)";
    if (hide_interface)
        s += R"({"frame": 290, "keys_down": ["U"]}, {"frame": 292, "keys_up": ["U"]},)";
    s += R"({"frame": 300, "keys_down": ["Space"]}, {"frame": )" + std::to_string(release) +
         R"(, "keys_up": ["Space"]}]})";
    return s;
}

bool flash(unsigned char r, unsigned char g, unsigned char b) {
    return r > 235 && g > 190 && b < 235;
}

} // namespace

TEST(BattlefieldFireScreenshot, TheShotFlashesAtTheMuzzleAndTheSecondHitIsAnnouncedAsAKill) {
    const zk_test::Screenshot fire = play("battlefield_fire", fire_script(true, 302), 307);
    ASSERT_EQ(fire.width, 1280);
    ASSERT_EQ(fire.height, 720);
    // The muzzle sits above the turret, just below the middle of the screen.
    EXPECT_GT(fire.count(560, 380, 160, 140, flash), 500) << "a bright muzzle flash";
    EXPECT_EQ(fire.occurrences("被击中"), 0) << "the shell is still on its way";

    const zk_test::Screenshot hit = play("battlefield_hit", fire_script(false, 666), 700);
    ASSERT_EQ(hit.width, 1280);
    EXPECT_EQ(hit.occurrences("被击中"), 2) << "two shells hit the target";
    EXPECT_EQ(hit.occurrences("成功击杀"), 1) << "the second destroys it";
    // The kill notice: a fifth of the screen at (515, 100), a red frame round amber words.
    const auto frame_red = [](unsigned char r, unsigned char g, unsigned char b) {
        return r > 170 && g < 70 && b < 70;
    };
    const auto amber = [](unsigned char r, unsigned char g, unsigned char b) {
        return r > 220 && g > 190 && b > 80 && b < 170;
    };
    EXPECT_GT(hit.count(515, 100, 256, 4, frame_red), 600) << "the notice's top edge";
    EXPECT_GT(hit.count(520, 110, 246, 124, amber), 1500) << "the notice's words";
}

// Runs the real game binary offscreen on the battle scene and keeps two pictures under
// the build folder: the tank driving (seen by the follow camera) and the gun-sight view
// after the view key. Each must be a real rendered frame, not a blank or flat image.

#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

zk_test::Screenshot play(const std::string& name, const std::string& script, int frames) {
    return zk_test::run_screenshot(name, "--scene Battlefield --frames " + std::to_string(frames), script);
}

} // namespace

TEST(BattlefieldScreenshot, DrivingTankAndGunSightViewAreRealPictures) {
    // W for three seconds, with a turn to the right in the last half.
    const zk_test::Screenshot drive = play("battlefield_drive", R"({"events": [
        {"frame": 1, "keys_down": ["W"]}, {"frame": 200, "keys_down": ["D"]}]})",
                               360);
    // Drag the view up a little on the touch pad (holding the mouse on the aim stick so
    // nothing fires), then the view key switches to the gun sight.
    const zk_test::Screenshot sight = play("battlefield_gun_sight", R"({"events": [
        {"frame": 20, "drag": {"name": "Canvas/UI/TouchPad", "delta": [0, 120], "frames": 12, "release": true}},
        {"frame": 21, "mouse_position": [960, 250], "mouse_down": [0]}, {"frame": 40, "mouse_up": [0]},
        {"frame": 60, "keys_down": ["C"]}, {"frame": 62, "keys_up": ["C"]}]})",
                               240);
    for (const zk_test::Screenshot* p : {&drive, &sight}) {
        ASSERT_EQ(p->width, 1280);
        ASSERT_EQ(p->height, 720);
        EXPECT_GT(p->colours(), 400u)
            << "a rendered scene with terrain, sky, tank and HUD has many colours";
    }
    EXPECT_GT(drive.difference(sight), 20)
        << "the gun sight shows another view than the follow camera";
}

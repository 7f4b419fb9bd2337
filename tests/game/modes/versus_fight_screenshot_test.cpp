// Runs the real game binary offscreen on the versus battle with the player's tank on its
// autopilot (the script verb "autopilot") and keeps the pictures under
// build/screenshots/: versus_fight.png a minute in (tanks lost shown by the loss
// bars, the player's tank hit), versus_end.png once the battle is over (a
// result screen), and the two result screens themselves, result_victory.png and
// result_defeat.png. The frames before the picture run undrawn (--skip-seconds).

#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kAutopilot = R"({"events": [{"frame": 1, "autopilot": true}]})";

/// Plays the versus battle for `seconds` of game time (frames of 1/120 s), drawing only
/// the last frame.
zk_test::Screenshot battle(const std::string& name, int seed, int seconds) {
    return zk_test::run_screenshot(name,
                                   "--scene zolvek_duikang --seed " + std::to_string(seed) +
                                       " --frames " + std::to_string(seconds * 120) +
                                       " --skip-seconds " + std::to_string(seconds),
                                   kAutopilot);
}

bool gold(unsigned char r, unsigned char g, unsigned char b) {
    return r > 225 && g > 180 && g < 235 && b < 130;
}
bool defeat_red(unsigned char r, unsigned char g, unsigned char b) {
    return r > 200 && g < 130 && b < 120;
}

/// The result screen's coloured lines: the band's top edge left of the panel (4 pixels
/// high at y 186), and the rule under the title inside the panel (at y 248).
int band_and_rule(const zk_test::Screenshot& s,
                  bool (*colour)(unsigned char, unsigned char, unsigned char)) {
    return s.count(0, 184, 310, 8, colour) + s.count(400, 246, 480, 8, colour);
}

} // namespace

TEST(VersusFightScreenshot, AMinuteInTanksHaveBeenDestroyedAndThePlayerIsHit) {
    // The battle is paced to last minutes: with seed 4, 85 s in, Blue has lost one tank
    // and Red two.
    const zk_test::Screenshot s = battle("versus_fight", 4, 85);
    ASSERT_EQ(s.width, 1280);
    ASSERT_EQ(s.height, 720);
    EXPECT_GT(s.colours(), 1500u) << "a blank or flat picture has few colours";
    // The team panel's loss bars fill from the middle outwards as each side loses tanks:
    // Blue's bar (x 735..865) from its left end, Red's (x 915..1045) from its right end,
    // both at y 74..88.
    const auto bar_blue = [](unsigned char r, unsigned char g, unsigned char b) {
        return b > 200 && g > 120 && r < 130;
    };
    const int blue_lost = s.count(735, 76, 130, 10, bar_blue),
              red_lost = s.count(915, 76, 130, 10, defeat_red);
    EXPECT_GT(blue_lost + red_lost, 100) << "tanks have been destroyed";
    EXPECT_LT(blue_lost, 130 * 10 * 9 / 10) << "Blue still fights";
    EXPECT_LT(red_lost, 130 * 10 * 9 / 10) << "Red still fights";
    // The player's hit-point bar under the HP figure (x 166..296 when full) is shorter.
    const auto hp_green = [](unsigned char r, unsigned char g, unsigned char b) {
        return g > 170 && r < 140 && b < 140;
    };
    const int hp = s.count(166, 54, 130, 8, hp_green);
    EXPECT_GT(hp, 200) << "the bar is there";
    EXPECT_LT(hp, 130 * 8 * 97 / 100) << "and shorter than full";
    EXPECT_GT(s.occurrences("被击中"), 3) << "shells struck tanks";
}

TEST(VersusFightScreenshot, TheBattleEndsOnAResultScreen) {
    // With seed 6 the fighting player wins in two and a half minutes; four leave room. The
    // result screen shows the interstitial as it starts; it is closed just before the
    // picture (in the last frames, which are drawn).
    const zk_test::Screenshot s = zk_test::run_screenshot(
        "versus_end", "--scene zolvek_duikang --seed 6 --frames 28800 --skip-seconds 240 --ads test",
        R"({"events": [{"frame": 1, "autopilot": true}, {"frame": 28794, "click": {"gui": "Close ad"}}]})");
    ASSERT_EQ(s.width, 1280);
    EXPECT_EQ(s.occurrences("AdmobManager: interstitial shown"), 1)
        << "when the result screen started";
    EXPECT_GT(band_and_rule(s, gold) + band_and_rule(s, defeat_red), 2000)
        << "victory or defeat lines";
}

TEST(VersusFightScreenshot, ResultScreensShowTheirOwnColour) {
    struct Case {
        const char* scene;
        const char* picture;
        bool victory;
    };
    for (const Case& c : {Case{"Gameover", "result_victory", true},
                          Case{"gameover_shibai", "result_defeat", false}}) {
        SCOPED_TRACE(c.scene);
        const zk_test::Screenshot s = zk_test::run_screenshot(
            c.picture, std::string("--frames 10 --scene ") + c.scene, R"({"events": []})");
        ASSERT_EQ(s.width, 1280);
        const int won = band_and_rule(s, gold), lost = band_and_rule(s, defeat_red);
        EXPECT_GT(c.victory ? won : lost, 2000);
        EXPECT_EQ(c.victory ? lost : won, 0);
        // The title in the panel's top 100 pixels, in the same colour.
        EXPECT_GT(s.count(340, 182, 600, 80, c.victory ? gold : defeat_red), 250);
    }
}

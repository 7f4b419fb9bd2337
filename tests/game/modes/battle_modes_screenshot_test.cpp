// Runs the real game binary offscreen on the battle modes and keeps the pictures under
// build/screenshots/: buying ammunition at a resupply point with battle money
// (resupply_ammo.png while the load comes, resupply_ammo_done.png after it), a repair cycle with
// its bars (repair_progress.png while the repair runs, repair_cooldown.png after it), a capture
// with its texts in Chinese (capture_point.png) and a graded result screen (result_graded.png).
// Each run stages its situation with the input-script verb "set" after the battle's own start-up.

#include "engine/core/scoped_env.hpp"
#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

bool near_colour(unsigned char r, unsigned char g, unsigned char b, int R, int G, int B) {
    return std::abs(r - R) < 40 && std::abs(g - G) < 40 && std::abs(b - B) < 40;
}

TEST(BattleModesScreenshot, BuyingAFullLoadAtTheAmmunitionPoint) {
    // The tank on the point's pad with 1200 money and six shells left (the reserve's text
    // set with them: the gun writes it only when it reloads); the resupply key E is held
    // for a second, as a desktop player holds it. The first picture is taken while the load comes (3 s), the
    // second after it came.
    const std::string script = R"({"events": [
        {"frame": 2, "set": {"PlayerTank/Transform.position": [-20, 3.6, -24.5], "TankGame.Money": 1200,
                             "PlayerTank/Turret/MainGun/Barrel/Muzzle/WeaponLauncher.danyaoshu": 6,
                             "Canvas/UI/Ammo/Reserve/Text.text": "6"}},
        {"frame": 60, "keys_down": ["E"]},
        {"frame": 120, "keys_up": ["E"]}]})";
    const auto amber = [](unsigned char r, unsigned char g, unsigned char b) {
        return near_colour(r, g, b, 255, 199, 64);
    };
    for (const char* picture : {"resupply_ammo", "resupply_ammo_done"}) {
        SCOPED_TRACE(picture);
        const bool done = std::string(picture) == "resupply_ammo_done";
        const zk_test::Screenshot s =
            zk_test::run_screenshot(picture,
                                    done ? "--scene Battlefield --frames 540 --skip-seconds 4.3"
                                         : "--scene Battlefield --frames 300 --skip-seconds 2.4",
                                    script);
        ASSERT_EQ(s.width, 1280);
        EXPECT_GT(s.colours(), 1500u);
        // The point's prompt picture (amber, above the pad) stands in the upper middle.
        EXPECT_GT(s.count(480, 80, 320, 200, amber), 800) << "the prompt picture over the point";
    }
}

TEST(BattleModesScreenshot, ARepairCycleWithItsProgressAndCooldownBars) {
    // 300 of 1000 hit points; the repair key R tapped at frame 10. The completion
    // window starts 3 s into the 10 s cycle.
    const std::string script = R"({"events": [{"frame": 2, "set": {"PlayerTank/Tank.HP": 300}},
                                              {"frame": 10, "keys_down": ["R"]},
                                              {"frame": 12, "keys_up": ["R"]}]})";
    const auto bar_green = [](unsigned char r, unsigned char g, unsigned char b) {
        return near_colour(r, g, b, 89, 217, 115);
    };
    const auto button_green = [](unsigned char r, unsigned char g, unsigned char b) {
        return near_colour(r, g, b, 51, 128, 71);
    };
    // Progress bar x 130..308, y 482..504; the repair button x 24..120, y 428..504.
    {
        const zk_test::Screenshot s = zk_test::run_screenshot(
            "repair_progress", "--scene TargetRange --frames 276 --skip-seconds 2.1", script);
        ASSERT_EQ(s.width, 1280);
        const int progress = s.count(130, 482, 178, 22, bar_green);
        EXPECT_GT(progress, 600) << "2.2 s into the repair: (3 - 2.2) / 2.2 of the bar";
        EXPECT_LT(progress, 178 * 22 * 6 / 10);
        EXPECT_LT(s.count(24, 428, 96, 76, button_green), 500) << "the cooldown covers the button";
    }
    {
        const zk_test::Screenshot s = zk_test::run_screenshot(
            "repair_cooldown", "--scene TargetRange --frames 800 --skip-seconds 6.5", script);
        ASSERT_EQ(s.width, 1280);
        EXPECT_LT(s.count(130, 482, 178, 22, bar_green), 50)
            << "repaired: the progress bar is empty";
        const int uncovered = s.count(24, 428, 96, 76, button_green);
        EXPECT_GT(uncovered, 500) << "6.6 s into the cycle the cooldown has drawn back";
        EXPECT_LT(uncovered, 96 * 76 * 8 / 10);
        // The hit-point bar is full again.
        const auto hp_green = [](unsigned char r, unsigned char g, unsigned char b) {
            return g > 170 && r < 140 && b < 140;
        };
        EXPECT_GT(s.count(166, 54, 130, 8, hp_green), 600);
    }
}

TEST(BattleModesScreenshot, ACapturedPointWithItsTextsInChinese) {
    const zk::ScopedEnv language("ZOLVEK_LANGUAGE", "ChineseSimplified");
    // On the capture point from frame 2; taken after 6 s, its text standing until 9 s.
    const zk_test::Screenshot s = zk_test::run_screenshot(
        "capture_point", "--scene Annihilation --frames 840 --skip-seconds 6.8", R"({"events": [
        {"frame": 2, "set": {"PlayerTank/Transform.position": [-55, 1.0, -4], "PlayerTank/Transform.eulerAngles": [0, 0, 0]}}]})");
    ASSERT_EQ(s.width, 1280);
    const auto held_blue = [](unsigned char r, unsigned char g, unsigned char b) {
        return near_colour(r, g, b, 51, 115, 230);
    };
    const auto status_green = [](unsigned char r, unsigned char g, unsigned char b) {
        return near_colour(r, g, b, 153, 255, 178);
    };
    // The capture panel: x 725..1055, y 88..158; the captured marker at its top left and
    // the status text along its bottom.
    EXPECT_GT(s.count(733, 96, 150, 26, held_blue), 1500) << "the captured marker";
    EXPECT_GT(s.count(733, 124, 314, 32, status_green), 150) << "the success text";
}

TEST(BattleModesScreenshot, AGradedResultScreen) {
    // Score 6 meets the annihilation target of 5: the victory screen grades it A.
    const zk_test::Screenshot s = zk_test::run_screenshot(
        "result_graded", "--scene Annihilation --frames 40",
        R"({"events": [{"frame": 5, "set": {"TankGame.PlayerScore": 6, "TankGame.Money": 1800}}]})");
    ASSERT_EQ(s.width, 1280);
    const auto purple = [](unsigned char r, unsigned char g, unsigned char b) {
        return near_colour(r, g, b, 191, 115, 242);
    };
    // The badge: x 796..924, y 290..418.
    EXPECT_GT(s.count(796, 290, 128, 128, purple), 1200) << "the A badge";
    EXPECT_EQ(s.count(0, 0, 1280, 280, purple), 0);
}

} // namespace

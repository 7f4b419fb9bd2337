// Every battle map drawn mid-battle at 1280x720 by the real binary offscreen, kept as
// build/screenshots/map_NAME.png: real pictures, each clearly unlike the others (their
// grounds, skies and buildings differ), with the battle's interface over them.

#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(MapsScreenshot, EveryBattleMapIsARealPictureUnlikeTheOthers) {
    const char* const maps[] = {"zolvek", "AF_shamo", "buyudao", "Demo5", "shamo", "Demo1",
                                "AF_OldTown", "AF_FPS", "Classic", "Invasion"};
    std::vector<zk_test::Screenshot> shots;
    for (const char* m : maps) {
        SCOPED_TRACE(m);
        // Three seconds in: the tanks under way, the camera settled behind the player's tank.
        shots.push_back(zk_test::run_screenshot(std::string("map_") + m,
                                                std::string("--scene ") + m + " --frames 380 --skip-seconds 3",
                                                R"({"events": []})"));
        const zk_test::Screenshot& s = shots.back();
        ASSERT_EQ(s.width, 1280);
        ASSERT_EQ(s.height, 720);
        EXPECT_GT(s.colours(), 800u) << "a real picture, not a flat fill";
    }
    double closest = 1e9;
    std::string pair;
    for (size_t a = 0; a < shots.size(); ++a)
        for (size_t b = a + 1; b < shots.size(); ++b) {
            const double d = shots[a].difference(shots[b]);
            if (d < closest) {
                closest = d;
                pair = std::string(maps[a]) + " and " + maps[b];
            }
            EXPECT_GT(d, 8.0) << maps[a] << " and " << maps[b] << " look alike";
        }
    std::printf("maps: the two most alike pictures (%s) differ by %.1f per channel\n", pair.c_str(), closest);
}

// The merged scenery must look as the parts drawn one by one did: the same battle
// moment drawn both ways differs only by rounding (each part's colour and texture
// placement now live in the merged vertices).
TEST(MapsScreenshot, MergedSceneryLooksAsThePartsDrawnOneByOne) {
    for (const char* m : {"AF_OldTown", "zolvek"}) {
        SCOPED_TRACE(m);
        const std::string args = std::string("--scene ") + m + " --frames 200 --skip-seconds 1";
        const zk_test::Screenshot merged = zk_test::run_screenshot(std::string("merged_") + m, args, R"({"events": []})");
        const zk_test::Screenshot parts = zk_test::run_screenshot(std::string("unmerged_") + m,
                                                                  args + " --unmerged-scenery", R"({"events": []})");
        ASSERT_EQ(merged.width, 1280);
        ASSERT_EQ(parts.width, 1280);
        EXPECT_GT(merged.colours(), 800u);
        const double d = merged.difference(parts);
        std::printf("%s: merged and unmerged scenery differ by %.3f per channel\n", m, d);
        EXPECT_LT(d, 0.5);
    }
}

} // namespace

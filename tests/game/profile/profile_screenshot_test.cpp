// Pictures of the profile screens from the real binary (kept in build/screenshots/):
// the garage with no paint and with each of the three, the archive and the lottery.

#include "engine/store/profile_store.hpp"
#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

/// A profile file under build/screenshots holding `values`, for `play --profile`.
std::string profile_with(const std::string& name,
                         std::initializer_list<std::pair<std::string_view, int>> values) {
    const fs::path dir = fs::path(ZOLVEK_BUILD_DIR) / "screenshots";
    fs::create_directories(dir);
    const fs::path file = dir / (name + ".sqlite");
    // SQLite can keep a write-ahead log and a shared-memory index beside the database, so all
    // three names are cleared: a log left by an earlier run would not belong to the new file.
    // Removing a missing file is no error, which covers the first run.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    zk::ProfileStore store(file);
    // ASSERT macros need a void function, so a failed write is recorded here and the path is still
    // returned.
    EXPECT_TRUE(store.set_all(values)) << store.error();
    return file.string();
}

struct Mean {
    double r = 0, g = 0, b = 0;
};

/// Mean colour of the turntable area, where the tank stands.
Mean tank_colour(const zk_test::Screenshot& s) {
    Mean m;
    int n = 0;
    for (int y = 200; y < 440; ++y)
        for (int x = 520; x < 820; ++x) {
            // Rows lie one after another with three bytes to a pixel: in a picture 1280 wide,
            // (520, 200) starts at byte (200 * 1280 + 520) * 3 = 769560. The picture must be at
            // least 820 by 440 for the loops to stay inside it.
            const unsigned char* p = &s.rgb[(static_cast<size_t>(y) * s.width + x) * 3];
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

} // namespace

// The four runs differ in caizhi alone, apart from their names, so a colour change between the
// pictures comes from the paint.
TEST(ProfileScreenshots, GarageShowsEachPaintOnTheTank) {
    zk_test::Screenshot shots[4];
    for (int paint = 0; paint <= 3; ++paint) {
        const std::string name = "garage_paint" + std::to_string(paint);
        const std::string file = profile_with(
            name, {{"Money", 1234}, {"caizhi", paint}, {"caizhi2", 2}, {"caizhiyongyou", 3}});
        shots[paint] = zk_test::run_screenshot(
            name, "--scene zolvek_garage --frames 40 --profile '" + file + "'", R"({"events": []})");
        // Stops the test before tank_colour would index a picture that was not made.
        ASSERT_EQ(shots[paint].width, 1280) << name;
        EXPECT_EQ(shots[paint].occurrences("error"), 0) << shots[paint].log;
    }
    const Mean none = tank_colour(shots[0]), sand = tank_colour(shots[1]),
               white = tank_colour(shots[2]), navy = tank_colour(shots[3]);
    for (int paint = 1; paint <= 3; ++paint)
        EXPECT_GT(shots[paint].difference(shots[0]), 1.0)
            << "paint " << paint << " changes the picture";
    // The checks compare with the unpainted run, not with fixed colours, because whatever else
    // lies in the rectangle counts in the mean too. If red exceeds blue by 5 unpainted, sand needs
    // more than 15. The 60 for white is on the sum, so 20 a channel.
    EXPECT_GT(sand.r - sand.b, none.r - none.b + 10) << "paint 1 is sand coloured";
    EXPECT_GT(white.r + white.g + white.b, none.r + none.g + none.b + 60) << "paint 2 is white";
    EXPECT_GT(navy.b - navy.r, none.b - none.r + 10) << "paint 3 is blue";
}

TEST(ProfileScreenshots, ThePaintIsOnThePlayersTankInBattle) {
    const std::string file = profile_with("battle_paint2", {{"caizhi", 2}});
    const auto shot = zk_test::run_screenshot(
        "battle_paint2", "--scene Battlefield --frames 90 --profile '" + file + "'",
        R"({"events": []})");
    ASSERT_EQ(shot.width, 1280);
    // Asking for all three channels keeps bright but tinted pixels out. The rectangle below holds
    // 160 * 150 = 24000 pixels, so 8000 means a third of it is white.
    const auto white = [](int r, int g, int b) { return r > 215 && g > 215 && b > 215; };
    // The player's tank stands at the bottom middle, seen from behind.
    EXPECT_GT(shot.count(560, 480, 160, 150, white), 8000) << "the white paint on hull and turret";
}

TEST(ProfileScreenshots, ArchiveAndLottery) {
    const std::string archive = profile_with("archive", {{"Playerzhanji", 1},
                                                         {"shengli", 12},
                                                         {"shibai", 5},
                                                         {"juqing", 1},
                                                         {"sssScore", 1},
                                                         {"sScore", 3},
                                                         {"aScore", 6},
                                                         {"bScore", 4},
                                                         {"cScore", 2},
                                                         {"dScore", 1}});
    // The click at frame 10 leaves 20 of the 30 frames for the rating counts to come up.
    const auto a = zk_test::run_screenshot(
        "archive", "--scene zolvek_archive --frames 30 --profile '" + archive + "'",
        R"({"events": [{"frame": 10, "click": "RatingsButton"}]})");
    ASSERT_EQ(a.width, 1280);
    const auto bright = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    EXPECT_GT(a.count(780, 130, 90, 140, bright), 80) << "the victory, defeat and story values";
    EXPECT_GT(a.count(420, 390, 440, 110, bright), 60) << "the rating counts on the record panel";

    const std::string lottery = profile_with("lottery", {{"Money", 40}, {"jiangli", 2}});
    const auto l = zk_test::run_screenshot(
        "lottery", "--scene zolvek_lottery --frames 60 --profile '" + lottery + "'",
        R"({"events": [{"frame": 20, "click": "DrawButton"}]})");
    ASSERT_EQ(l.width, 1280);
    // The limit on blue keeps white text out of the count.
    const auto gold = [](int r, int g, int b) { return r > 200 && g > 160 && b < 120; };
    EXPECT_GT(l.count(380, 465, 520, 70, gold), 80) << "the draw's result on the message panel";
    // Opens the same file again after the game's run: the balance going from 40 to 30 shows that
    // the draw was paid for and saved, not just drawn on the screen.
    zk::ProfileStore store(lottery);
    EXPECT_EQ(store.get("Money"), 30);
}

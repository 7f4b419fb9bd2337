// Runs the real game binary offscreen on the versus battle, driving forward for four
// seconds, and keeps the picture as build/screenshots/versus_battle.png: a real frame
// with the team battle's clock and the two counts on the HUD and the red tanks ahead.

#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(VersusScreenshot, ClockCountsAndEnemiesAreOnThePicture) {
    const fs::path dir = fs::path(ZOLVEK_BUILD_DIR) / "screenshots";
    fs::create_directories(dir);
    const fs::path png = dir / "versus_battle.png";
    const fs::path input = dir / "versus_battle_input.json";
    const fs::path log = dir / "versus_battle.log";
    std::ofstream(input) << R"({"events": [{"frame": 1, "keys_down": ["W"]}]})";
    fs::remove(png);
    const std::string cmd =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(ZOLVEK_BINARY) +
        "' play --content '" + std::string(ZOLVEK_SOURCE_DIR) +
        "/content' --scene zolvek_duikang --screenshot '" + png.string() +
        "' --frames 480 --script '" + input.string() + "' > '" + log.string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << log;

    int w = 0, h = 0, comp = 0;
    unsigned char* px = stbi_load(png.string().c_str(), &w, &h, &comp, 3);
    ASSERT_NE(px, nullptr) << png;
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    using Test = std::function<bool(int, int, int)>;
    // Pixels passing `test` in the box [x0, x1) × [y0, y1), from the top left.
    auto count = [&](int x0, int y0, int x1, int y1, const Test& test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
                n += test(p[0], p[1], p[2]);
            }
        return n;
    };
    std::set<int> colours;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = px + static_cast<size_t>(i) * 3;
        colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
    }
    const Test white = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
    const Test blue = [](int r, int, int b) { return b > 200 && r < 150; };
    const Test red = [](int r, int g, int b) { return r > 200 && g < 130 && b < 130; };
    const Test red_tank = [](int r, int g, int b) { return r > 60 && r > 2 * g && r > 2 * b; };
    // The team panel sits at the top, right of the pause button: clock in the middle,
    // Blue's count on the left, Red's on the right.
    const int clock = count(800, 20, 980, 60, white);
    const int blue_count = count(715, 20, 830, 90, blue);
    const int red_count = count(950, 20, 1065, 90, red);
    // The red tanks (and their health bars) stand along the horizon band ahead.
    const int enemies = count(0, 232, 1280, 300, red_tank);
    stbi_image_free(px);

    EXPECT_GT(colours.size(), 1500u) << "a blank or flat picture has few colours";
    EXPECT_GT(clock, 60) << "the clock text";
    EXPECT_GT(blue_count, 60) << "Blue's label and count";
    EXPECT_GT(red_count, 60) << "Red's label and count";
    EXPECT_GT(enemies, 40) << "red tanks in view";
}

} // namespace

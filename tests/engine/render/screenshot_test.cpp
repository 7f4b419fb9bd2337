// Runs the real game binary offscreen on the demo scene and checks the picture.

#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

struct Region {
    long long r = 0, g = 0, b = 0, n = 0, bright = 0;
    double mean(long long c) const { return n ? static_cast<double>(c) / static_cast<double>(n) : 0; }
};

TEST(Screenshot, DemoSceneIsARealPicture) {
    const std::filesystem::path out = std::filesystem::path(ZOLVEK_BUILD_DIR) / "screenshots" / "demo.png";
    std::filesystem::create_directories(out.parent_path());
    std::filesystem::remove(out);
    // No display needed: the game picks SDL's offscreen GL driver itself.
    const std::string cmd = std::string("SDL_AUDIODRIVER=dummy \"") + ZOLVEK_BINARY + "\" play --content \"" +
                            ZOLVEK_SOURCE_DIR "/content\" --scene Demo --frames 40 --screenshot \"" + out.string() +
                            "\" > \"" + out.string() + ".log\" 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << out.string() << ".log";
    ASSERT_TRUE(std::filesystem::exists(out));

    int w = 0, h = 0, comp = 0;
    unsigned char* px = stbi_load(out.string().c_str(), &w, &h, &comp, 3);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);

    std::set<unsigned> colours;
    Region sky, ground, title;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
            colours.insert(static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2]);
            Region* r = nullptr;
            // Sky: a band near the top, right of the title; ground: the bottom band, left of the button.
            if (y < h / 8 && x > w * 2 / 3) r = &sky;
            else if (y > h * 7 / 8 && x < w / 2) r = &ground;
            else if (y > 20 && y < 100 && x > 24 && x < 500) r = &title;
            if (!r) continue;
            r->r += p[0];
            r->g += p[1];
            r->b += p[2];
            ++r->n;
            if (p[0] > 200 && p[1] > 180) ++r->bright;
        }
    stbi_image_free(px);

    EXPECT_GT(colours.size(), 2000u) << "a flat or blank picture has few colours";
    // The sky is blue above; the ground below is green-brown, not blue.
    EXPECT_GT(sky.mean(sky.b), sky.mean(sky.r) + 20);
    EXPECT_GT(sky.mean(sky.b), 150);
    EXPECT_GT(ground.mean(ground.g), ground.mean(ground.b) + 15);
    EXPECT_LT(ground.mean(ground.b), sky.mean(sky.b) - 60);
    // The title text draws light glyphs on its dark bar.
    EXPECT_GT(title.bright, 800) << "the title text is missing";
    EXPECT_LT(title.bright, title.n / 2) << "the title region is not text on a bar";
}

} // namespace

// Runs the real game binary offscreen on the battle scene, fires the player's gun at
// the still red tank ahead and keeps two pictures under the build folder: the shot
// leaving the muzzle (interface hidden with U, so the flash is not under a widget) and
// the second hit destroying the tank (damage number, explosion and kill notice).

#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::string log;

    /// Pixels in the rectangle (pixels from the top left) whose colour passes `keep`.
    template <class F> int count(int x0, int y0, int w, int h, F keep) const {
        int n = 0;
        for (int y = y0; y < y0 + h && y < height; ++y)
            for (int x = x0; x < x0 + w && x < width; ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                if (keep(p[0], p[1], p[2])) ++n;
            }
        return n;
    }
    int occurrences(const std::string& word) const {
        int n = 0;
        for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1))
            ++n;
        return n;
    }
};

/// Plays Battlefield with an input script and returns the screenshot and the game's log.
Shot play(const std::string& name, const std::string& script, int frames) {
    const fs::path dir = fs::path(ZOLVEK_BUILD_DIR) / "screenshots";
    fs::create_directories(dir);
    const fs::path png = dir / (name + ".png");
    const fs::path input = dir / (name + "_input.json");
    const fs::path log = dir / (name + ".log");
    std::ofstream(input) << script;
    fs::remove(png);
    const std::string cmd =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(ZOLVEK_BINARY) +
        "' play --content '" + std::string(ZOLVEK_SOURCE_DIR) + "/content' --scene Battlefield" +
        " --screenshot '" + png.string() + "' --frames " + std::to_string(frames) + " --script '" +
        input.string() + "' > '" + log.string() + "' 2>&1";
    Shot s;
    const int status = std::system(cmd.c_str());
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    s.log = text.str();
    if (status != 0) {
        ADD_FAILURE() << "the game failed; see " << log;
        return s;
    }
    int comp = 0;
    unsigned char* data = stbi_load(png.string().c_str(), &s.width, &s.height, &comp, 3);
    if (!data) {
        ADD_FAILURE() << "no readable picture at " << png;
        return s;
    }
    s.rgb.assign(data, data + static_cast<size_t>(s.width) * s.height * 3);
    stbi_image_free(data);
    return s;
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
    const Shot fire = play("battlefield_fire", fire_script(true, 302), 307);
    ASSERT_EQ(fire.width, 1280);
    ASSERT_EQ(fire.height, 720);
    // The muzzle sits above the turret, just below the middle of the screen.
    EXPECT_GT(fire.count(560, 380, 160, 140, flash), 500) << "a bright muzzle flash";
    EXPECT_EQ(fire.occurrences("被击中"), 0) << "the shell is still on its way";

    const Shot hit = play("battlefield_hit", fire_script(false, 666), 700);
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

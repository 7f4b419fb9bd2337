// Runs the real game binary offscreen on the battle scene and keeps two pictures under
// the build folder: the tank driving (seen by the follow camera) and the gun-sight view
// after the view key. Each must be a real rendered frame, not a blank or flat image.

#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    /// Distinct colours, with each channel quantised to 32 levels.
    size_t colours() const {
        std::set<int> seen;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            seen.insert((rgb[i] >> 3) << 10 | (rgb[i + 1] >> 3) << 5 | rgb[i + 2] >> 3);
        return seen.size();
    }
    /// Mean absolute difference per channel from another picture of the same size.
    double difference(const Picture& o) const {
        double sum = 0;
        for (size_t i = 0; i < rgb.size(); ++i)
            sum += std::abs(int(rgb[i]) - int(o.rgb[i]));
        return sum / static_cast<double>(rgb.size());
    }
};

/// Plays the scene with an input script and returns the screenshot (empty on failure).
Picture play(const std::string& name, const std::string& script, int frames) {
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
    Picture p;
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "the game failed; see " << log;
        return p;
    }
    int comp = 0;
    unsigned char* data = stbi_load(png.string().c_str(), &p.width, &p.height, &comp, 3);
    if (!data) {
        ADD_FAILURE() << "no readable picture at " << png;
        return p;
    }
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

} // namespace

TEST(BattlefieldScreenshot, DrivingTankAndGunSightViewAreRealPictures) {
    // W for three seconds, with a turn to the right in the last half.
    const Picture drive = play("battlefield_drive", R"({"events": [
        {"frame": 1, "keys_down": ["W"]}, {"frame": 200, "keys_down": ["D"]}]})",
                               360);
    // Drag the view up a little on the touch pad (holding the mouse on the aim stick so
    // nothing fires), then the view key switches to the gun sight.
    const Picture sight = play("battlefield_gun_sight", R"({"events": [
        {"frame": 20, "drag": {"name": "Canvas/UI/TouchPad", "delta": [0, 120], "frames": 12, "release": true}},
        {"frame": 21, "mouse_position": [960, 250], "mouse_down": [0]}, {"frame": 40, "mouse_up": [0]},
        {"frame": 60, "keys_down": ["C"]}, {"frame": 62, "keys_up": ["C"]}]})",
                               240);
    for (const Picture* p : {&drive, &sight}) {
        ASSERT_EQ(p->width, 1280);
        ASSERT_EQ(p->height, 720);
        EXPECT_GT(p->colours(), 400u)
            << "a rendered scene with terrain, sky, tank and HUD has many colours";
    }
    EXPECT_GT(drive.difference(sight), 20)
        << "the gun sight shows another view than the follow camera";
}

/*
 * Builds a shell command around the game binary, waits for it to exit, then loads its log and PNG
 * into a Screenshot. The measuring methods work only on that stored data, so they need no further
 * run. File names derive from the run's name, so reusing a name overwrites the earlier files.
 */
#include "screenshot_run.hpp"

#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace zk_test {

namespace fs = std::filesystem;

size_t Screenshot::colours() const {
    std::set<int> seen;
    // Packs the top five bits of each channel into one key: (255, 128, 7) gives 31, 16, 0, so
    // 32256.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        seen.insert((rgb[i] >> 3) << 10 | (rgb[i + 1] >> 3) << 5 | rgb[i + 2] >> 3);
    return seen.size();
}

double Screenshot::difference(const Screenshot& other) const {
    // A size mismatch or empty picture also yields 0, so 0 alone doesn't prove two pictures equal.
    if (other.rgb.size() != rgb.size() || rgb.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        sum += std::abs(int(rgb[i]) - int(other.rgb[i]));
    return sum / static_cast<double>(rgb.size());
}

int Screenshot::occurrences(const std::string& word) const {
    int n = 0;
    // Advancing by one character counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1))
        ++n;
    return n;
}

Screenshot run_screenshot(const std::string& name, const std::string& args,
                          const std::string& script) {
    const fs::path dir = fs::path(ZOLVEK_BUILD_DIR) / "screenshots";
    fs::create_directories(dir);
    const fs::path png = dir / (name + ".png");
    const fs::path input = dir / (name + "_input.json");
    const fs::path log = dir / (name + ".log");
    std::ofstream(input) << script;
    // Without this, a run that wrote no picture could pass with an old one.
    fs::remove(png);
    // `args` stays unquoted so the shell splits it into separate options.
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                            std::string(ZOLVEK_BINARY) + "' play --verbose --content '" +
                            std::string(ZOLVEK_SOURCE_DIR) + "/content' " + args +
                            " --screenshot '" + png.string() + "' --script '" + input.string() +
                            "' > '" + log.string() + "' 2>&1";
    Screenshot s;
    const int status = std::system(cmd.c_str());
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    s.log = text.str();
    if (status != 0) {
        ADD_FAILURE() << "the game failed; see " << log;
        return s;
    }
    int comp = 0;
    // Forces three channels, matching the size computed below.
    unsigned char* data = stbi_load(png.string().c_str(), &s.width, &s.height, &comp, 3);
    if (!data) {
        ADD_FAILURE() << "no readable picture at " << png;
        return s;
    }
    s.rgb.assign(data, data + static_cast<size_t>(s.width) * s.height * 3);
    stbi_image_free(data);
    return s;
}

} // namespace zk_test

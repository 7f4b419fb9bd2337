// Determinism as a checked property: the versus battle, fought by every tank's own AI
// and the player's autopilot, played twice per seed by the real binary must end in the
// same state hash, and that hash must be the one stored here, so a change of behaviour
// shows. The suite plays a short stretch; ZOLVEK_DETERMINISM_SECONDS=600 plays ten
// game minutes (the figures in the notes).
//
// When a change of the game's behaviour is intended, the failure prints the new hash:
// replace the stored one below with it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Seed -> state hash after kSuiteSeconds of the versus battle at the harness's frame time.
constexpr double kSuiteSeconds = 45; // both seeds' battles still under way
const std::pair<int, const char*> kStoredHashes[] = {
    {1, "dfe8127f5ea10cd5"},
    {7, "de7acd9d4f087a49"},
};

std::string battle_hash(int seed, double seconds, const std::filesystem::path& script) {
    const std::string cmd =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(ZOLVEK_BINARY) +
        " sim --content " + ZOLVEK_SOURCE_DIR + "/content --scene zolvek_duikang --seed " +
        std::to_string(seed) + " --seconds " + std::to_string(seconds) +
        " --frame-time 0.016666666666666666 --script " + script.string() + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "cannot start";
    std::string out;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    pclose(p);
    const auto report = nlohmann::json::parse(out, nullptr, false);
    if (!report.is_object() || !report.contains("state_hash")) return "no report";
    return report["state_hash"].get<std::string>();
}

} // namespace

TEST(Determinism, VersusBattleEndsInTheSameStateEveryTime) {
    std::random_device rd;
    const auto script =
        std::filesystem::temp_directory_path() /
        ("zolvek-determinism-" + std::to_string(rd()) + std::to_string(rd()) + ".json");
    std::ofstream(script) << R"({"events": [{"frame": 1, "autopilot": true}]})";
    const char* env = std::getenv("ZOLVEK_DETERMINISM_SECONDS");
    const double seconds = env ? std::atof(env) : kSuiteSeconds;
    for (const auto& [seed, stored] : kStoredHashes) {
        const std::string first = battle_hash(seed, seconds, script);
        const std::string second = battle_hash(seed, seconds, script);
        std::printf("determinism: seed %d, %.0f game seconds: %s %s\n", seed, seconds,
                    first.c_str(), second.c_str());
        EXPECT_EQ(first.size(), 16u) << first;
        EXPECT_EQ(first, second) << "seed " << seed << ": two runs of the same battle differ";
        if (seconds == kSuiteSeconds) {
            EXPECT_EQ(first, stored)
                << "seed " << seed << ": the battle's behaviour changed; if that was intended, "
                << "store the new hash " << first << " in " << __FILE__;
        }
    }
    std::filesystem::remove(script);
}

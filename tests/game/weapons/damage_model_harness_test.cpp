// The damage model run by the harness on a small battle built from the game's own
// templates: a blast at an AI tank's weak spot, read back by value path, and the
// player's tank at 0 hit points ending the battle.

#include "engine/sim/harness.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

namespace {

class DamageModelHarness : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path game = std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content";
        for (const char* dir : {"templates", "sounds"})
            std::filesystem::copy(game / dir, content.dir() / dir,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        content.write("scenes/scenes.json",
                      R"({"scenes": [{"name": "Battle", "file": "battle.json"},
            {"name": "gameover_shibai", "file": "defeat.json"}]})");
        content.write("scenes/defeat.json", R"({"objects": []})");
        // The blast sits 4 m behind the enemy: its weak spot and hull are within 3 m of
        // it, its armour at the front is not.
        content.write("scenes/battle.json", R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, 10],
             "components": [{"type": "Camera"}, {"type": "TankController"}]},
            {"name": "PlayerTank", "components": [{"type": "Tank"}, {"type": "TankPlayer", "IsMine": true}]},
            {"name": "Manager", "components": [{"type": "GameManager"}]},
            {"name": "PlayerDefeat", "components": [{"type": "shengming", "shengmingzhi": 100}]},
            {"name": "Enemy", "template": "AITankRed", "position": [0, 0, 30],
             "overrides": {"TankAI.enabled": false}},
            {"name": "Blast", "position": [0, 0.5, 26],
             "components": [{"type": "Damage1", "Explosive": true, "HitedActive": false, "TimeActive": 0.5,
                             "DamageRadius": 3, "ExplosionRadius": 3, "ExplosionForce": 0, "Damage": 20}]}]})");
    }
    nlohmann::json run(zk::SimOptions o) {
        o.content_dir = content.dir();
        o.scene = "Battle";
        std::ostringstream out, err;
        EXPECT_EQ(zk::run_sim(o, out, err), 0) << err.str();
        return nlohmann::json::parse(out.str(), nullptr, false);
    }
    zk::test::TempContent content;
};

TEST_F(DamageModelHarness, ABlastAtTheWeakSpotShowsOnTheEnemysBar) {
    zk::SimOptions o;
    o.seconds = 1;
    o.dump_every = 30;
    o.dumps = {"Enemy/Tank.HP", "Enemy/HPBar/TankAIHPUi.aihp", "Enemy/HPBar/Fill/Image.fill_amount",
               "Enemy/HPBar/Value/Text.text", "Enemy/EngineDeck/HitMultiplier.Weak"};
    const nlohmann::json r = run(o);
    ASSERT_GE(r["dumps"].size(), 3u);
    const auto& before = r["dumps"][0]["values"]; // frame 30, a quarter second in
    EXPECT_EQ(before["Enemy/Tank.HP"], 100);
    EXPECT_EQ(before["Enemy/HPBar/Value/Text.text"], "100");
    EXPECT_EQ(before["Enemy/EngineDeck/HitMultiplier.Weak"], false);
    const auto& after = r["dumps"][2]["values"]; // frame 90, after the blast at 0.5 s
    EXPECT_EQ(after["Enemy/Tank.HP"], 100 - 20 - 40) << "the hull as it is, the weak spot doubled";
    EXPECT_EQ(after["Enemy/HPBar/TankAIHPUi.aihp"], 100);
    EXPECT_NEAR(after["Enemy/HPBar/Fill/Image.fill_amount"].get<double>(), 0.4, 1e-6);
    EXPECT_EQ(after["Enemy/HPBar/Value/Text.text"], "40");
    EXPECT_EQ(after["Enemy/EngineDeck/HitMultiplier.Weak"], true);
}

TEST_F(DamageModelHarness, ThePlayersTankAtZeroEndsTheBattleInTheFirstFrame) {
    zk::SimOptions o;
    o.frames = 3;
    o.sets = {"PlayerTank/Tank.HP=0"};
    o.dumps = {"Time.frameCount"};
    const nlohmann::json r = run(o);
    unsigned long long loaded_at = 0;
    for (const auto& e : r["events"])
        if (e.value("scene", "") == "gameover_shibai")
            loaded_at = e["frame"].get<unsigned long long>();
    EXPECT_EQ(loaded_at, 1u);
}

} // namespace

// The battle manager and the player controller as a scene file sets them up, run by
// the harness with a scripted key press.

#include "engine/sim/harness.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

// Runs a whole simulation from files in a temporary folder and judges it by its JSON output alone.
// With timeLeft at 2, the numbers 2, 1 and 0 last a second each, so the end falls at 3 s and the
// run of 3.2 s just outlasts it.
TEST(BattleHarness, SceneCountdownEndsTheBattleAndUHidesTheInterface) {
    zk::test::TempContent content;
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "Battle", "file": "battle.json"},
                                                        {"name": "GameOver", "file": "gameover.json"}]})");
    content.write("scenes/gameover.json", R"({"objects": []})");
    content.write("scenes/battle.json", R"({"objects": [
        {"name": "UI"}, {"name": "Map"},
        {"name": "Countdown", "components": [{"type": "Text"}]},
        {"name": "PlayerTank", "components": [{"type": "Tank"}, {"type": "TankPlayer", "IsMine": true}]},
        {"name": "BattleCamera", "components": [{"type": "Camera"}, {"type": "TankController"}]},
        {"name": "Manager", "components": [{"type": "GameManager", "textField": "Countdown", "UI": "UI", "map": "Map",
                                             "timeLeft": 2}]}]})");
    content.write("script.json", R"({"events": [{"frame": 60, "keys_down": ["U"]}]})");
    zk::SimOptions o;
    o.content_dir = content.dir();
    o.scene = "Battle";
    o.script = (content.dir() / "script.json").string();
    o.seconds = 3.2;
    o.dump_every = 30;
    // Text before a slash picks the object, and the rest names a component and its field. Entries
    // without a slash begin at the component or class.
    o.dumps = {"Countdown/Text.text", "UI/GameObject.active", "TankController.TargetTank",
               "TankGame.TankGameManager"};
    std::ostringstream out, err;
    ASSERT_EQ(zk::run_sim(o, out, err), 0) << err.str();
    const nlohmann::json r = nlohmann::json::parse(out.str());
    // Stays at -1 when GameOver is not loaded, which fails the time check below.
    double loaded_at = -1;
    for (const auto& e : r["events"])
        if (e.value("scene", "") == "GameOver") loaded_at = e["time"].get<double>();
    EXPECT_NEAR(loaded_at, 3, 0.02) << "2, 1, 0, then the end three seconds in";
    const auto& first = r["dumps"][0]["values"];
    EXPECT_EQ(first["Countdown/Text.text"], "2");
    EXPECT_EQ(first["TankController.TargetTank"], "PlayerTank");
    EXPECT_EQ(first["TankGame.TankGameManager"], "Manager");
    EXPECT_EQ(first["UI/GameObject.active"], true);
    // Dumps are 30 frames apart, so the one at index 2 comes no earlier than frame 60, when the
    // script presses the key.
    EXPECT_EQ(r["dumps"][2]["values"]["UI/GameObject.active"], false) << "U went down at frame 60";
}

} // namespace

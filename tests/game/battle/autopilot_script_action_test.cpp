// The input-script verb "autopilot" switches on the autopilot the player's tank carries
// (so offscreen runs can watch the battle fought), and says so when there is none.

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/sim/input_script.hpp"
#include "game/battle/tank_autopilot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

TEST(AutopilotScriptAction, EngagesThePlayersAutopilotOrNamesWhyNot) {
    struct Case {
        const char* scene;
        const char* value;
        bool engaged;
        const char* error;  // part of the error text; empty: none
    };
    const std::vector<Case> cases = {
        {"zolvek_duikang", "true", true, ""},
        {"zolvek_duikang", "false", false, ""},
        {"zolvek_duikang", "1", false, "expected true"},
        {"Battlefield", "true", false, "carries no autopilot"},
    };
    zk::set_console_log(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.value);
        zk::Engine engine(zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true});
        ASSERT_FALSE(engine.load_scene_now(c.scene));
        auto parsed = zk::InputScript::parse(
            std::string(R"({"events": [{"frame": 1, "autopilot": )") + c.value + "}]}", "test");
        ASSERT_TRUE(std::holds_alternative<zk::InputScript>(parsed));
        const std::vector<std::string> errors = std::get<zk::InputScript>(parsed).apply(engine, 1, 0);
        engine.tick(1.0f / 60);
        const TankAutopilot* pilot = engine.find_object_of_type<TankAutopilot>();
        EXPECT_EQ(pilot && pilot->enabled(), c.engaged);
        if (*c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
    zk::set_console_log(true);
}

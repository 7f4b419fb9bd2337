// The input-script verb "set" writes values by path in its frame, after the scene's
// start-up, and names what it could not write.

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/sim/input_script.hpp"
#include "engine/sim/value_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

TEST(SetScriptAction, WritesStaticsAndFieldsOrNamesThePathItCouldNotWrite) {
    struct Case {
        const char* set;    // the verb's value
        const char* path;   // read back afterwards
        const char* expect; // its JSON text
        const char* error;  // part of the error text; empty: none
    };
    // Speeds go in as 0 and 10 and read back as 0.0 and 10.0, so the expected text has the
    // decimals. The two failing cases read Time.timeScale to see it still at 1.0.
    const std::vector<Case> cases = {
        {R"({"Time.timeScale": 0.5})", "Time.timeScale", "0.5", ""},
        {R"({"Turntable/Spinner.speed": [0, 10, 0], "Time.timeScale": 2})",
         "Turntable/Spinner.speed", "[0.0,10.0,0.0]", ""},
        {R"({"Nobody/Spinner.speed": [0, 1, 0]})", "Time.timeScale", "1.0",
         "set Nobody/Spinner.speed"},
        {R"(5)", "Time.timeScale", "1.0", "expected an object"},
    };
    zk::set_console_log(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // A new engine for each case: the second case sets Time.timeScale to 2, and the third
        // expects 1.0.
        zk::Engine engine(zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true});
        ASSERT_FALSE(engine.load_scene_now("SimTest"));
        // This tick lets the scene start up, so start-up cannot overwrite what frame 2 writes.
        engine.tick(1.0f / 60);
        // c.set is pasted in as bare JSON, so the last case gives the verb the number 5. Parsing
        // accepts that; the complaint comes from apply().
        auto parsed = zk::InputScript::parse(
            std::string(R"({"events": [{"frame": 2, "set": )") + c.set + "}]}", "test");
        ASSERT_TRUE(std::holds_alternative<zk::InputScript>(parsed));
        const std::vector<std::string> errors =
            std::get<zk::InputScript>(parsed).apply(engine, 2, 1.0 / 60);
        const zk::ValueResult value = zk::read_value(engine, c.path);
        ASSERT_TRUE(std::holds_alternative<nlohmann::json>(value));
        EXPECT_EQ(std::get<nlohmann::json>(value).dump(), c.expect);
        if (*c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        } else {
            // errors[0] is evaluated just when the check fails, and then the list has an entry.
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
    zk::set_console_log(true);
}

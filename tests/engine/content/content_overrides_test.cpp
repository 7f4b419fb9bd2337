/*
 * Loads a template instance whose scene overrides the enabled flag of a component on its child,
 * and checks the resulting state or the reported error. Each case builds its own content directory
 * and engine, so one value cannot affect the next.
 */
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

namespace {
class Switchable : public zk::Component {};
} // namespace

// No fields are registered here, so the enabled key has to work without the component declaring
// it.
ZK_REFLECT(Switchable, zk::Component) {}

// A scene switches one part of a template instance off, as a component list can.
TEST(ContentOverrides, EnabledSwitchesATemplatesComponentOff) {
    struct Case {
        const char* value;
        bool loads;
        bool enabled;
    };
    // The number 0 is not accepted as a boolean, so that load must fail; its enabled column is
    // never read.
    const Case cases[] = {{"false", true, false}, {"true", true, true}, {"0", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        zk::test::TempContent content;
        content.write("scenes/scenes.json", R"({"scenes": [{"name": "S", "file": "s.json"}]})");
        content.write("templates/Rig.json",
                      R"({"children": [{"name": "Arm", "components": [{"type": "Switchable"}]}]})");
        content.write("scenes/s.json", std::string(R"({"objects": [{"template": "Rig", "name": "A",
            "overrides": {"Arm/Switchable.enabled": )") +
                                           c.value + "}}]}");
        zk::Engine engine{zk::EngineConfig{content.dir()}};
        auto error = engine.load_scene_now("S");
        ASSERT_EQ(!error, c.loads) << (error ? error->text() : "");
        if (!c.loads) {
            EXPECT_EQ(error->place, "/objects/0/overrides/Arm~1Switchable.enabled");
            continue;
        }
        EXPECT_EQ(engine.find("A/Arm")->get_component<Switchable>()->enabled(), c.enabled);
    }
}

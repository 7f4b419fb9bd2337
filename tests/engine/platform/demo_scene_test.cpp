/*
 * Loads the Demo scene from the source tree's content, clicks the fire button by script and checks
 * that the shot count, the button's label and the muzzle particles all react.
 */
#include "engine/core/engine.hpp"
#include "engine/platform/demo_controller.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_system.hpp"

#include <gtest/gtest.h>

using namespace zk;

TEST(DemoScene, FireButtonReactsHeadless) {
    Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
    ASSERT_FALSE(engine.load_scene_now("Demo"));
    engine.tick(1.0f / 120);
    auto* demo = engine.find_object_of_type<DemoController>();
    ASSERT_NE(demo, nullptr);
    auto* muzzle = engine.find("Player Tank/Turret/MainGun/Muzzle")->get_component<ParticleSystem>();
    EXPECT_FALSE(muzzle->is_playing());

    auto& ui = engine.subsystem<UiSystem>();
    ASSERT_EQ(ui.script_click("FireButton"), "");
    // Two frames pass before the checks, so the click can be handled and the label can show the
    // new count.
    engine.tick(1.0f / 120);
    engine.tick(1.0f / 120);
    EXPECT_EQ(demo->shots, 1);
    EXPECT_EQ(engine.find("Canvas/FireButton/Label")->get_component<Text>()->text, "开火 Fire ×1");
    EXPECT_TRUE(muzzle->is_playing()) << "the shot flashes the muzzle";
}

/*
 * Checks four small components: one caps the screen size, one orbits at a clamped zoom, one lets
 * the player pick a tank from a list, and one locks the cursor. Each test builds an engine, adds
 * or loads the component, feeds it input and ticks before reading the result. Screen size and
 * quality level are reached through static calls and not through the engine, so a test's change to
 * them is not undone by ending its engine.
 */
#include "engine/core/engine.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/cameras/camera_mobile.hpp"
#include "game/cameras/rtc_game_gui.hpp"
#include "game/cameras/zoom_camera2.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {
constexpr float kDt = 1.0f / 120.0f;
}

TEST(CameraMobile, CapsOnlyScreensLargerThan720p) {
    struct Case {
        int w, h;
        int want_w, want_h;
    };
    // Both sides have to be larger before the size is capped: 1280x800 is only taller and 1600x720
    // is only wider, so both stay.
    const Case cases[] = {{1920, 1080, 1280, 720}, {1280, 800, 1280, 800}, {1600, 720, 1600, 720}};
    for (const Case& c : cases) {
        Engine engine{EngineConfig{}};
        Screen::set_size(c.w, c.h);
        engine.create_object("Cam").add_component<cameraMobile>();
        engine.tick(kDt);
        EXPECT_EQ(Screen::width(), c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(Screen::height(), c.want_h) << c.w << "x" << c.h;
    }
    // Puts the shared screen state back for the tests that run after this one.
    Screen::set_size(1280, 720);
    Screen::set_full_screen_state(false);
}

TEST(ZoomCamera2, DefaultZoomStaysAt100AndMiddleButtonOrbits) {
    Engine engine{EngineConfig{}};
    auto& target = engine.create_object("Target");
    target.transform().set_position(Vec3(0, 1, 0));
    auto& cam = engine.create_object("Cam");
    auto& z = cam.add_component<ZoomCamera2>();
    z.target = &target.transform();
    engine.tick(kDt);
    // With both limits equal to 100 the wheel input below cannot change the zoom either.
    EXPECT_FLOAT_EQ(z.currentZoom, 100) << "distance 10 is clamped into [100, 100]";
    engine.input.set_axis("Mouse ScrollWheel", 1);
    engine.input.set_mouse_button(2, true);
    engine.input.set_axis("Mouse X", 1);
    engine.input.set_axis("Mouse Y", -1);
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(z.currentZoom, 100);
    // One unit of mouse movement turns by speed * 0.02, whatever the tick length: 5 degrees of yaw
    // here and 2.4 of pitch, where moving down raises the pitch.
    EXPECT_FLOAT_EQ(z.currentYaw, 250 * 0.02f);
    EXPECT_FLOAT_EQ(z.currentPitch, 120 * 0.02f);
    // The camera sits 100 behind the target along the turned view direction, so the offset is
    // rotated first and the target's position added after.
    const Vec3 want = euler(z.currentPitch, z.currentYaw, 0) * Vec3(0, 0, -100) + Vec3(0, 1, 0);
    EXPECT_NEAR(distance(cam.transform().position(), want), 0, 1e-3f);
}

TEST(RTCGameGUI, FirstPassShowsEntryZeroAndPickReplacesTank) {
    // Declared before the engine and so destroyed after it. The files have to be written before
    // the scene is loaded from them.
    test::TempContent content;
    content.write("templates/Light.json", R"({"name": "Light"})");
    content.write("templates/Heavy.json", R"({"name": "Heavy"})");
    content.write("scenes/scenes.json",
                  R"({"scenes": [{"name": "Showcase", "file": "showcase.json"}]})");
    content.write("scenes/showcase.json", R"({"objects": [
        {"name": "Pivot", "position": [3, 0, 4]},
        {"name": "Gui", "components": [{"type": "RTCGameGUI", "PivotPoint": "Pivot",
            "Tanks": [{"template": "Light"}, {"template": "Heavy"}]}]}]})");
    Engine engine{EngineConfig{content.dir(), 1, true}};
    // The call returns an error, so false means that the scene loaded.
    ASSERT_FALSE(engine.load_scene_now("Showcase"));
    auto* gui = engine.find_object_of_type<RTCGameGUI>();
    ASSERT_NE(gui, nullptr);
    engine.tick(kDt);
    EXPECT_EQ(gui->count, 2);
    EXPECT_EQ(gui->tanksName, (std::vector<std::string>{"Light", "Heavy"}));
    EXPECT_EQ(QualitySettings::level(), 1);
    ASSERT_TRUE(gui->tank) << "the first pass shows entry 0";
    EXPECT_EQ(gui->tank->name, "Light");
    EXPECT_EQ(gui->tank->transform().position(), Vec3(3, 0, 4));

    // A Ref turns false once its object is destroyed, which lets the test see that the first tank
    // is gone; a plain pointer would just dangle.
    Ref<GameObject> first = gui->tank;
    // The button is found by its label, here the name of entry 1.
    engine.subsystem<UiSystem>().script_gui_click("Heavy");
    engine.tick(kDt);
    engine.tick(kDt);
    EXPECT_FALSE(first) << "the shown tank is replaced";
    ASSERT_TRUE(gui->tank);
    EXPECT_EQ(gui->tank->name, "Heavy");
    EXPECT_EQ(gui->curentNumber, 1);
}

TEST(RTCLockHideCursor, EscapeFreesTheCursorAndEveryPassAppliesTheWantedLock) {
    Engine engine{EngineConfig{}};
    auto& lock = engine.create_object("Lock").add_component<RTC_LockHideCursor>();
    lock.wantedMode = 1;
    engine.tick(kDt);
    EXPECT_TRUE(engine.input.cursor_locked);
    EXPECT_FALSE(engine.input.cursor_visible) << "a locked cursor is hidden";
    engine.input.set_key("Escape", true);
    // The same tick both clears the wanted mode and applies it, so the cursor is free without
    // another frame.
    engine.tick(kDt);
    EXPECT_EQ(lock.wantedMode, 0);
    EXPECT_FALSE(engine.input.cursor_locked);
    EXPECT_TRUE(engine.input.cursor_visible);
}

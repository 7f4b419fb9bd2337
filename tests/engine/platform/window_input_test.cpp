// SDL events, pushed into a real (offscreen) window, reach zk::Input by engine names.

#include "engine/input/input.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/screen.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

using namespace zk;

namespace {

// Fixture with a hidden 200 by 100 window and a fresh Input for each test. The static helpers only
// queue SDL events; nothing reaches the input until frame() runs, so a test pushes first, calls
// frame(), then checks.
class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions o;
        o.width = 200;
        o.height = 100;
        o.hidden = true;
        std::string error;
        window = Window::open(o, error);
        ASSERT_TRUE(window) << error;
        // Opening a window can queue events of its own; dropping them leaves only what the test
        // pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        window.reset();
        // The screen size is static and outlives the window, so it is put back for the tests that
        // follow.
        Screen::set_size(1280, 720);
    }
    // Polling comes before begin_frame, so events queued beforehand count as this frame's. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void frame() {
        ASSERT_TRUE(window->poll_events(input));
        input.begin_frame();
    }
    static void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    }
    static void button(bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    // The deltas are passed separately because a pushed event carries just what is filled in;
    // nothing works them out from the position.
    static void motion(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }
    std::unique_ptr<Window> window;
    Input input;
};

TEST_F(WindowInput, KeysTakeTheEngineNames) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    for (const Case& c : {Case{SDLK_w, "W"}, Case{SDLK_SPACE, "Space"}, Case{SDLK_ESCAPE, "Escape"},
                          Case{SDLK_1, "Alpha1"}, Case{SDLK_LEFT, "LeftArrow"}, Case{SDLK_LSHIFT, "LeftShift"},
                          Case{SDLK_F5, "F5"}, Case{SDLK_KP_7, "Keypad7"}}) {
        EXPECT_TRUE(Input::is_key_name(c.name)) << c.name;
        key(c.key, true);
        frame();
        EXPECT_TRUE(input.get_key_down(c.name)) << c.name;
        // Released again within the loop, so no key is still held when the next case starts.
        key(c.key, false);
        frame();
        EXPECT_TRUE(input.get_key_up(c.name)) << c.name;
    }
    key(SDLK_d, true);
    frame();
    EXPECT_EQ(input.get_axis("Horizontal"), 1) << "the movement axes follow the keys";
}

TEST_F(WindowInput, LeftButtonIsAFingerAndMouseAxesAreScaledDeltas) {
    // Pixels from the top in SDL are pixels from the bottom in the engine.
    button(true, 50, 30);
    frame();
    EXPECT_TRUE(input.get_mouse_button_down(0));
    // The window is 100 high, so 30 from the top reads as 100 - 30 = 70.
    EXPECT_EQ(input.mouse_position(), Vec2(50, 70));
    ASSERT_EQ(input.touch_count(), 1);
    EXPECT_EQ(input.get_touch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input.get_touch(0).from_mouse) << "the UI presses with the mouse itself, not with this finger";

    motion(60, 20, 10, -10);
    frame();
    // Ten pixels give 1.0, a tenth per pixel, while the finger's delta below stays in whole
    // pixels.
    EXPECT_FLOAT_EQ(input.get_axis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(input.get_axis("Mouse Y"), 1.0f) << "moving up is positive";
    ASSERT_EQ(input.touch_count(), 1);
    EXPECT_EQ(input.get_touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.get_touch(0).delta_position, Vec2(10, 10));

    frame();
    EXPECT_EQ(input.get_axis("Mouse X"), 0) << "axes last one frame";
    EXPECT_EQ(input.get_touch(0).phase, TouchPhase::Stationary);

    button(false, 60, 20);
    frame();
    EXPECT_TRUE(input.get_mouse_button_up(0));
    // A lifted finger is still listed for the one frame that reports Ended, and is gone in the
    // next.
    ASSERT_EQ(input.touch_count(), 1);
    EXPECT_EQ(input.get_touch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(input.touch_count(), 0);
}

} // namespace

// The input layer: quick taps that fall between two frames, keys bound to pad buttons,
// and the game controller's sticks and triggers with their dead zones.

#include "engine/input/input.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Input, APressReleasedBeforeTheNextFrameStillCountsAsOnePress) {
    zk::Input in;
    // Down and up between two frames: the frame sees it go down and held ...
    in.set_key("Space", true);
    in.set_key("Space", false);
    in.begin_frame();
    EXPECT_TRUE(in.get_key_down("Space"));
    EXPECT_TRUE(in.get_key("Space"));
    EXPECT_FALSE(in.get_key_up("Space"));
    // ... and the next frame sees it come up, once.
    in.begin_frame();
    EXPECT_FALSE(in.get_key_down("Space"));
    EXPECT_FALSE(in.get_key("Space"));
    EXPECT_TRUE(in.get_key_up("Space"));
    in.begin_frame();
    EXPECT_FALSE(in.get_key_up("Space"));

    // A held key is unchanged: down once, held while held, up once.
    in.set_key("Escape", true);
    in.begin_frame();
    EXPECT_TRUE(in.get_key_down("Escape"));
    in.begin_frame();
    EXPECT_FALSE(in.get_key_down("Escape"));
    EXPECT_TRUE(in.get_key("Escape"));
    in.set_key("Escape", false);
    in.begin_frame();
    EXPECT_TRUE(in.get_key_up("Escape"));

    // A tap while focus is lost is dropped with everything else.
    in.set_key("Q", true);
    in.clear();
    in.begin_frame();
    EXPECT_FALSE(in.get_key_down("Q"));
}

TEST(Input, ABoundPadButtonReadsAsItsKey) {
    zk::Input in;
    in.bind("Escape", "GamepadStart");
    in.set_key("GamepadStart", true);
    in.set_key("GamepadStart", false); // a tap
    in.begin_frame();
    EXPECT_TRUE(in.get_key_down("Escape"));
    EXPECT_FALSE(in.get_key_down("Q")) << "unbound keys do not answer";
    in.begin_frame();
    EXPECT_TRUE(in.get_key_up("Escape"));
    EXPECT_TRUE(zk::Input::is_key_name("GamepadA"));
}

TEST(Input, SticksAndTriggersHaveDeadZonesAndKeepTheirValue) {
    struct Case {
        float x, y;     // raw stick
        float expect_x; // after the dead zone (0.2)
    };
    const Case cases[] = {
        {0.1f, 0.1f, 0}, // inside the dead zone: centred
        {0.2f, 0, 0},    // on its edge: still centred
        {0.6f, 0, 0.5f}, // half way between the edge and full tilt
        {1, 0, 1},       // full tilt stays 1
        {-1, 0, -1},
    };
    for (const Case& c : cases) {
        zk::Input in;
        in.set_gamepad_axis("RightX", c.x);
        in.set_gamepad_axis("RightY", c.y);
        in.begin_frame();
        in.begin_frame(); // sticks hold their place from frame to frame
        EXPECT_NEAR(in.gamepad_stick("Right").x, c.expect_x, 1e-5f) << c.x << "," << c.y;
    }
    zk::Input in;
    in.set_gamepad_axis("RightTrigger", 0.05f);
    EXPECT_EQ(in.gamepad_trigger("Right"), 0);
    in.set_gamepad_axis("RightTrigger", 2); // out of range is held to [0, 1]
    EXPECT_FLOAT_EQ(in.gamepad_trigger("Right"), 1);
    EXPECT_FALSE(zk::Input::is_gamepad_axis_name("Throttle"));
}

} // namespace

/*
 * Feeds scripted touches, mouse buttons and axes into the engine's input, advances it frame by
 * frame, and checks what the gesture components make of them. Two sources report through callbacks
 * handed to Init, one component turns the gestures into a rolling text log, and another moves its
 * own object and the main camera. Input has to be set before the tick that should see it.
 */
#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "game/battle/android_touch.hpp"
#include "game/battle/touch_gestures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The mover multiplies by frame time, so 120 pixels in one frame become exactly 1 unit.
constexpr float kDt = 1.0f / 120;

// Position and delta are independent arguments and are not checked against each other, so a test
// can give a delta that does not match the step between two positions.
zk::Touch touch(int id, zk::Vec2 pos, zk::Vec2 delta, zk::TouchPhase phase) {
    zk::Touch t;
    t.finger_id = id;
    t.position = pos;
    t.delta_position = delta;
    t.phase = phase;
    return t;
}

TEST(TouchGestures, OneFingerMovesScaledByRateAndTwoFingersScale) {
    zk::Engine engine{zk::EngineConfig{}};
    auto& src = engine.create_object("Pad").add_component<TouchController>();
    std::vector<std::string> calls;
    std::vector<float> scales;
    zk::Vec2 moved{0};
    // The callbacks are, in order, begin, move, scale, per-frame update and end. The update slot
    // is left null here.
    src.Init([&] { calls.push_back("begin"); },
             [&](zk::Vec2 v) {
                 moved = v;
                 calls.push_back("move");
             },
             [&](float s) { scales.push_back(s); }, nullptr, [&] { calls.push_back("end"); });
    auto frame = [&](std::vector<zk::Touch> ts) {
        engine.input.set_touches(std::move(ts));
        engine.tick(kDt);
    };
    frame({touch(0, {100, 100}, {0, 0}, zk::TouchPhase::Began)});
    frame({touch(0, {200, 150}, {100, 50}, zk::TouchPhase::Moved)});
    frame({touch(0, {200, 150}, {0, 0}, zk::TouchPhase::Stationary)});
    frame({touch(0, {200, 150}, {0, 0}, zk::TouchPhase::Ended)});
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "move", "end"}));
    // The delta (100, 50) is scaled by 0.02. The stationary frame adds no second move to the list
    // above.
    EXPECT_EQ(moved, zk::Vec2(2, 1));

    // The spacings are 500, 1000, 50 and 100, and a scale is the change times 0.02. The stored
    // spacing starts at 0, so the first result is 10 and the second is again 10. The third frame
    // reports nothing and stores nothing because one finger is stationary. The fourth is therefore
    // measured from 1000: (100 - 1000) * 0.02 = -18.
    frame({touch(0, {0, 0}, {1, 0}, zk::TouchPhase::Moved),
           touch(1, {300, 400}, {1, 0}, zk::TouchPhase::Moved)});
    frame({touch(0, {0, 0}, {1, 0}, zk::TouchPhase::Moved),
           touch(1, {600, 800}, {1, 0}, zk::TouchPhase::Moved)});
    frame({touch(0, {0, 0}, {0, 0}, zk::TouchPhase::Stationary),
           touch(1, {0, 50}, {1, 0}, zk::TouchPhase::Moved)});
    // A new gesture starts from the spacing the last one ended with.
    frame({touch(0, {0, 0}, {1, 0}, zk::TouchPhase::Moved),
           touch(1, {0, 100}, {1, 0}, zk::TouchPhase::Moved)});
    EXPECT_EQ(scales, (std::vector<float>{10, 10, -18}));
}

TEST(TouchGestures, MouseSourceMapsButtonsAxesAndWheel) {
    zk::Engine engine{zk::EngineConfig{}};
    auto& src = engine.create_object("Mouse").add_component<MouseController>();
    std::vector<std::string> calls;
    int updates = 0;
    src.Init([&] { calls.push_back("begin"); },
             [&](zk::Vec2 v) { calls.push_back("move " + std::to_string(int(v.x))); },
             [&](float) { calls.push_back("scale"); }, [&] { ++updates; },
             [&] { calls.push_back("end"); });
    // The press frame sends begin and then a move in the same tick. While the button is held, the
    // next frame sends a move too, now with 0 because Mouse X was not set again, and the wheel's
    // scale follows it. Releasing sends end without a move.
    engine.input.set_mouse_button(0, true);
    engine.input.set_axis("Mouse X", 3);
    engine.tick(kDt);
    engine.input.set_axis("Mouse ScrollWheel", 0.1f);
    engine.tick(kDt);
    engine.input.set_mouse_button(0, false);
    engine.tick(kDt);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "move 3", "move 0", "scale", "end"}));
    // The update callback runs once per tick, the release frame included.
    EXPECT_EQ(updates, 3);
}

TEST(TouchGestures, ControllerObjectKeepsTheLastElevenLines) {
    zk::Engine engine{zk::EngineConfig{}};
    auto& logger = engine.create_object("Log").add_component<ControllerObject>();
    // The source exists as soon as the component is added, before any tick.
    ASSERT_TRUE(logger.controller);
    for (int i = 0; i < 20; ++i) {
        engine.input.set_touches(
            {touch(0, {0, 0}, {50.0f * static_cast<float>(i), 25}, zk::TouchPhase::Moved)});
        engine.tick(kDt);
    }
    ASSERT_EQ(logger.textList.size(), 11u);
    EXPECT_EQ(logger.textList.front(), "移动：9:0.5");
    EXPECT_EQ(logger.textList.back(), "移动：19:0.5");
    const std::string text = logger.GetText();
    // As many line breaks as lines, so the last line ends with one too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
}

TEST(AndroidTouchMover, OneFingerMovesTheObjectAndSpreadingFingersMoveTheCameraForward) {
    zk::Engine engine{zk::EngineConfig{}};
    auto& cam_go = engine.create_object("Main");
    // The mover has no reference to the camera set here; the tag marks the object as the main
    // camera.
    cam_go.tag = "MainCamera";
    cam_go.add_component<zk::Camera>();
    auto& mover = engine.create_object("Mover").add_component<AndroidTouch>();
    engine.input.set_touches({touch(0, {10, 10}, {0, 0}, zk::TouchPhase::Began)});
    engine.tick(kDt);
    EXPECT_EQ(mover.m_screenPos, zk::Vec2(10, 10));
    engine.input.set_touches({touch(0, {130, 10}, {120, 0}, zk::TouchPhase::Moved)});
    engine.tick(kDt);
    EXPECT_NEAR(mover.transform().position().x, 1, 1e-5f) << "position change x frame time";

    engine.input.set_touches({touch(0, {0, 0}, {-6, 0}, zk::TouchPhase::Moved),
                              touch(1, {100, 0}, {6, 0}, zk::TouchPhase::Moved)});
    engine.tick(kDt);
    engine.input.set_touches({touch(0, {-10, 0}, {-10, 0}, zk::TouchPhase::Moved),
                              touch(1, {120, 0}, {20, 0}, zk::TouchPhase::Moved)});
    // Read between the two frames, so that only the second one is measured, in which the spacing
    // grows from 100 to 130.
    const float z = cam_go.transform().position().z;
    engine.tick(kDt);
    EXPECT_EQ(mover.isforward, 1);
    EXPECT_GT(cam_go.transform().position().z, z) << "spreading fingers move the camera forward";
    EXPECT_TRUE(AndroidTouch::isEnlarge({0, 0}, {1, 0}, {0, 0}, {2, 0}));
    // Equal spacing does not count as spreading; the new distance must be larger than the old one.
    EXPECT_FALSE(AndroidTouch::isEnlarge({0, 0}, {2, 0}, {0, 0}, {2, 0}));
}

} // namespace

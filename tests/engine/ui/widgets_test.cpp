/*
 * Drives UI widgets the way a player or an input script would and checks what comes out: events,
 * axis values, text and draw calls. Most tests build a small scene, set mouse, touch or scripted
 * input, run a frame and only then read results, because input takes effect in the tick that
 * follows it. The first test goes through the whole simulation harness instead, with a scene and a
 * script written to temporary files. Two probe components record what reaches them; the one that
 * counts clicks is also reflected, so that scene files can create it and dumps can read it.
 */
#include "engine/core/reflection.hpp"
#include "engine/sim/harness.hpp"
#include "engine/sim/input_script.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/joystick.hpp"
#include "support/temp_content.hpp"
#include "ui_scene.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>

using namespace zk;
using nlohmann::json;

namespace {

/// Adds a click listener when it starts, as game components do, and notes in which
/// frame the click arrived and in which frame its own update first saw it.
class UiTestClicker : public Component {
public:
    // Set from a scene path such as "Canvas/Fire" in the harness test. It stays null when the
    // component is added in code just to count Hit calls, which is why start() tests it first.
    Ref<Button> button;
    int clicks = 0, hits = 0;
    // Zero stands for "not yet", so the recorded click has to come in a frame numbered above 0.
    int click_frame = 0, seen_frame = 0;
    void start() override {
        if (button)
            button->on_click.add_listener([this] {
                // The lambda holds `this`, so the clicker has to outlive the last click of its
                // button.
                ++clicks;
                click_frame = static_cast<int>(time().frame_count);
            });
    }
    void update() override {
        // Latches the first update that finds a click. Equal click_frame and seen_frame prove that
        // the listener ran before update() in the same frame; a listener running after it would
        // make seen_frame one higher.
        if (clicks > 0 && seen_frame == 0) seen_frame = static_cast<int>(time().frame_count);
    }
    // Reached by its name, from a Button's on_click entry or an EventTrigger entry. It has its own
    // counter so that this route can be told apart from the listener route, which counts in
    // `clicks`.
    void Hit() { ++hits; }
};

/// Logs every pointer event of its widget.
class UiTestPointerLog : public Component,
                         public PointerDownHandler,
                         public PointerUpHandler,
                         public PointerClickHandler,
                         public DragHandler {
public:
    std::vector<std::string> events;
    void on_pointer_down(const PointerEvent&) override { events.push_back("down"); }
    void on_pointer_up(const PointerEvent&) override { events.push_back("up"); }
    void on_pointer_click(const PointerEvent&) override { events.push_back("click"); }
    void on_begin_drag(const PointerEvent&) override { events.push_back("begin"); }
    void on_drag(const PointerEvent& e) override {
        // Only the horizontal movement is kept, cut to a whole number: a delta of (10, 0) becomes
        // "drag 10", and a purely vertical drag would read "drag 0".
        events.push_back("drag " + std::to_string(static_cast<int>(e.delta.x)));
    }
};

} // namespace

// These strings are what the scene JSON and the dump paths refer to: "button" is set in the scene,
// "Counter/UiTestClicker.clicks" is dumped, and "Hit" is the method named by on_click. Renaming
// one here means changing the JSON and the dump list too.
ZK_REFLECT(UiTestClicker, Component) {
    t.field("button", &UiTestClicker::button).field("clicks", &UiTestClicker::clicks);
    t.field("hits", &UiTestClicker::hits).field("click_frame", &UiTestClicker::click_frame);
    t.field("seen_frame", &UiTestClicker::seen_frame);
    t.message("Hit", &UiTestClicker::Hit);
}

TEST(Button, HarnessClickByNameCallsListenersAndContentCallsInThatFrame) {
    test::TempContent content;
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "Menu", "file": "menu.json"}]})");
    // Counter listens to Fire and is also the target of Fire's own on_click entry, so one click
    // should raise both `clicks` and `hits`. Other listens to Locked, whose count must stay 0.
    content.write("scenes/menu.json", R"({"objects": [
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
                                          {"type": "CanvasScaler", "reference_resolution": [1280, 720]}],
         "children": [
            {"name": "Fire", "components": [
                {"type": "RectTransform", "anchored_position": [300, -200], "size_delta": [120, 60]},
                {"type": "Image"},
                {"type": "Button", "on_click": [{"target": "Counter", "method": "Hit"}]}]},
            {"name": "Locked", "components": [{"type": "RectTransform"}, {"type": "Button", "interactable": false}]}]},
        {"name": "Counter", "components": [{"type": "UiTestClicker", "button": "Canvas/Fire"}]},
        {"name": "Other", "components": [{"type": "UiTestClicker", "button": "Canvas/Locked"}]}]})");
    // Both clicks come well before the sixth and last frame, so their effects have settled by the
    // final dump.
    content.write("click.json", R"({"events": [{"frame": 3, "click": "Fire"}, {"frame": 4, "click": "Locked"}]})");
    SimOptions o;
    o.content_dir = content.dir();
    o.scene = "Menu";
    o.script = (content.dir() / "click.json").string();
    o.frames = 6;
    o.dumps = {"Counter/UiTestClicker.clicks", "Counter/UiTestClicker.hits", "Counter/UiTestClicker.click_frame",
               "Counter/UiTestClicker.seen_frame", "Other/UiTestClicker.clicks"};
    std::ostringstream out, err;
    ASSERT_EQ(run_sim(o, out, err), 0) << err.str();
    // The last dump is the one that counts: a second, unwanted click in a later frame would show
    // there as 2.
    const json v = json::parse(out.str())["dumps"].back()["values"];
    EXPECT_EQ(v["Counter/UiTestClicker.clicks"], 1);
    EXPECT_EQ(v["Counter/UiTestClicker.hits"], 1) << "the call set in the scene file";
    EXPECT_EQ(v["Counter/UiTestClicker.click_frame"], 3);
    EXPECT_EQ(v["Counter/UiTestClicker.seen_frame"], 3) << "listeners run before the frame's updates";
    EXPECT_EQ(v["Other/UiTestClicker.clicks"], 0) << "a button that is not interactable ignores clicks";
}

// Apply reports one error for each event it can't carry out and goes on with the rest: three
// events give two errors, in script order, and the valid click on Shown adds none.
TEST(Button, ScriptNamesAnUnknownOrHiddenWidget) {
    test::UiScene scene;
    scene.widget("Shown", {0, 0}, {50, 50}).add_component<Button>();
    scene.widget("Hidden", {0, 0}, {50, 50}).set_active(false);
    auto s = InputScript::parse(R"({"events": [{"frame": 1, "click": "Nope"}, {"frame": 1, "press": "Hidden"},
                                               {"frame": 1, "click": "Shown"}]})",
                                "s.json");
    // Parse returns either a script or something else, and std::get would throw on the wrong
    // alternative, so the test stops here if parsing failed.
    ASSERT_TRUE(std::holds_alternative<InputScript>(s));
    const auto errors = std::get<InputScript>(s).apply(scene.engine, 1, 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("no widget named 'Nope'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("widget 'Hidden' is hidden"), std::string::npos) << errors[1];
}

// All three rectangles share the centre (400, 300). Front comes after Back among the canvas's
// children and so lies over it; Label lies over Front but has no pointer handler of its own.
TEST(PointerEvents, MousePressReleaseAndDragReachTheTopmostWidget) {
    test::UiScene scene;
    auto& back = scene.widget("Back", {0, 0}, {400, 400});
    auto& front = scene.widget("Front", {0, 0}, {100, 100});
    auto& label = scene.widget("Label", {0, 0}, {100, 100}, &front);
    label.add_component<Text>().text = "over the button"; // bubbles up to Front
    auto& back_log = back.add_component<UiTestPointerLog>();
    auto& log = front.add_component<UiTestPointerLog>();
    Input& in = scene.engine.input;

    struct Step {
        Vec2 mouse;
        bool held;
    };
    // Plays one step per frame. The button is given as a held state, so press and release come
    // from the change between two steps. Only Front's log is cleared at the start; Back's keeps
    // growing over all the runs, and the last check relies on that.
    auto run = [&](std::initializer_list<Step> steps) {
        log.events.clear();
        for (const Step& s : steps) {
            in.set_mouse_position(s.mouse);
            in.set_mouse_button(0, s.held);
            scene.frame();
        }
        return log.events;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(run({{{400, 300}, true}, {{400, 300}, false}}), (V{"down", "up", "click"}));
    // The move from 400 to 410 gives "begin" and "drag 10". The jump to 700 comes with the button
    // already up, so it adds no drag, and Front still gets the "up" because it took the press.
    EXPECT_EQ(run({{{400, 300}, true}, {{410, 300}, true}, {{700, 300}, false}}), (V{"down", "begin", "drag 10", "up"}))
        << "released away from it: no click";
    // Back is 400 wide, so it reaches from x = 200 to x = 600 and this point lies on its right
    // edge, which still counts as inside. Front ends at 450.
    EXPECT_EQ(run({{{600, 300}, true}, {{600, 300}, false}}), V{}) << "outside it";
    EXPECT_EQ(back_log.events, (V{"down", "up", "click"})) << "the widget behind got the press outside the front one";
}

TEST(PointerEvents, AWindowClickThatAlsoStandsInForAFingerClicksOnce) {
    // Without a touch screen the window reports the left button twice: as the mouse and
    // as a stand-in finger for touch-driven game code. A toggle must flip once per click.
    test::UiScene scene;
    auto& log = scene.widget("Toggle", {0, 0}, {100, 100}).add_component<UiTestPointerLog>();
    Input& in = scene.engine.input;
    const Vec2 at(400, 300);
    // The from_mouse flag marks the touch as a copy of the mouse; it is the only thing here that
    // sets it apart from a real finger at the same spot.
    auto finger = [&](TouchPhase phase) {
        Touch t;
        t.position = at;
        t.phase = phase;
        t.from_mouse = true;
        return std::vector<Touch>{t};
    };
    in.set_mouse_position(at);
    in.set_mouse_button(0, true);
    // Mouse and finger have to change before the same tick, as they would in a window; ticking
    // between them would test two separate inputs.
    in.set_touches(finger(TouchPhase::Began));
    scene.frame();
    in.set_mouse_button(0, false);
    in.set_touches(finger(TouchPhase::Ended));
    scene.frame();
    // One more frame with no touches left, so that a late second click would still land in the
    // log.
    in.set_touches({});
    scene.frame();
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "up", "click"}));
}

TEST(Joystick, AxesFollowTheDragWithinTheRadiusAndResetOnRelease) {
    test::UiScene scene;
    auto& stick = scene.widget("Stick", {-200, -100}, {100, 100}).add_component<Joystick>(); // radius 50
    auto& knob = scene.widget("Knob", {0, 0}, {40, 40}, &stick.game_object());
    stick.knob = knob.get_component<RectTransform>();
    // The expected axes are the drag divided by the radius of 50, with the length of the vector
    // held to 1, not each axis by itself. (30, -40) is exactly 50 long and gives (0.6, -0.8);
    // (-100, -100) is about 141 long and gives -0.70711 on both axes, where a limit per axis would
    // give -1.
    struct Case {
        Vec2 drag;
        float h, v;
    } cases[] = {
        {{25, 0}, 0.5f, 0}, {{50, 0}, 1, 0}, {{400, 0}, 1, 0}, {{30, -40}, 0.6f, -0.8f}, {{-100, -100}, -0.70711f, -0.70711f},
    };
    for (const auto& c : cases) {
        // An empty string means the call found its widget and was accepted. Two ticks follow to
        // match the 2 passed here, and the stick is still held after them because the release is a
        // call of its own.
        ASSERT_EQ(scene.ui().script_drag("Stick", c.drag, 2, false), "");
        scene.frame();
        scene.frame();
        EXPECT_NEAR(stick.horizontal, c.h, 1e-4f) << c.drag.x << "," << c.drag.y;
        EXPECT_NEAR(stick.vertical, c.v, 1e-4f) << c.drag.x << "," << c.drag.y;
        // The small excess over 50 leaves room for float rounding when a long drag is cut back to
        // the radius.
        EXPECT_LE(glm::length(knob.get_component<RectTransform>()->anchored_position), 50.001f);
        // Releasing inside the loop lets each case start from a centred stick, and checks the
        // reset after every drag.
        ASSERT_EQ(scene.ui().script_release("Stick"), "");
        scene.frame();
        EXPECT_EQ(stick.value(), Vec2(0));
        EXPECT_EQ(knob.get_component<RectTransform>()->anchored_position, Vec2(0));
    }
}

TEST(TouchPad, FingerMovementIsTheAxisOfThatFrameOnly) {
    test::UiScene scene;
    // Centred 200 to the right of (400, 300) and 300 wide, so it covers x from 450 to 750 on the
    // screen. The positions below are chosen against those edges.
    auto& pad = scene.widget("Pad", {200, 0}, {300, 300}).add_component<TouchPad>();
    pad.sensitivity = 0.1f;
    Input& in = scene.engine.input;
    // Every touch has the same finger id, 3, so the calls read as one finger's story from Began to
    // Ended. The axis is read after the tick, from the input and not from the pad.
    auto touch = [&](TouchPhase phase, Vec2 pos, Vec2 delta) {
        in.set_touches({Touch{3, pos, delta, phase}});
        scene.frame();
        return touchpad_axis(in);
    };
    EXPECT_EQ(touch(TouchPhase::Began, {600, 300}, {0, 0}), Vec2(0));
    // Delta times sensitivity: 20 * 0.1 = 2 and -10 * 0.1 = -1, with the sign kept on both axes.
    const Vec2 moved = touch(TouchPhase::Moved, {620, 290}, {20, -10});
    EXPECT_NEAR(moved.x, 2, 1e-5f);
    EXPECT_NEAR(moved.y, -1, 1e-5f);
    EXPECT_EQ(touch(TouchPhase::Stationary, {620, 290}, {0, 0}), Vec2(0)) << "no movement, no axis";
    // Ends the first gesture, so that the next Began with the same id counts as a new one that
    // starts off the pad.
    touch(TouchPhase::Ended, {620, 290}, {0, 0});
    EXPECT_EQ(touch(TouchPhase::Began, {100, 300}, {0, 0}), Vec2(0));
    // Both positions are left of the pad's edge at 450. Had the movement counted, the axis would
    // be 50 * 0.1 = 5.
    EXPECT_EQ(touch(TouchPhase::Moved, {150, 300}, {50, 0}), Vec2(0)) << "a finger that began off the pad";
}

TEST(InputField, ScriptTypingKeepsTheLimitAndMasksPasswords) {
    test::UiScene scene;
    auto& user = scene.widget("User", {0, 100}, {200, 30}).add_component<InputField>();
    auto& pass = scene.widget("Pass", {0, 50}, {200, 30}).add_component<InputField>();
    // The limit counts characters, not bytes: "坦克abc" is 5 characters though 9 bytes in UTF-8, so
    // of the following "xyz" only the "x" still fits.
    user.character_limit = 6;
    user.placeholder = "name";
    pass.password = true;
    std::vector<std::string> changes, ends;
    user.on_value_changed.add_listener([&](const std::string& s) { changes.push_back(s); });
    user.on_end_edit.add_listener([&](const std::string& s) { ends.push_back(s); });
    scene.frame();
    EXPECT_EQ(scene.ui().widget_draw_list().calls.at(0).text, "name") << "placeholder while empty";

    auto s = InputScript::parse(R"({"events": [
        {"frame": 1, "type": {"name": "User", "text": "坦克abc"}},
        {"frame": 2, "type": {"name": "User", "text": "xyz", "submit": true}},
        {"frame": 2, "type": {"name": "Pass", "text": "secret"}},
        {"frame": 3, "type": {"name": "Pass", "text": "pw", "clear": true}}]})",
                                "t.json");
    auto& script = std::get<InputScript>(s);
    for (unsigned long long f = 1; f <= 3; ++f) {
        // The script is applied before the tick of the same frame, since that tick is what handles
        // the typed text.
        EXPECT_TRUE(script.apply(scene.engine, f, 0).empty());
        scene.frame();
    }
    EXPECT_EQ(user.text, "坦克abcx");
    // One change per typing event, not per character, each with the whole text after the limit was
    // applied.
    EXPECT_EQ(changes, (std::vector<std::string>{"坦克abc", "坦克abcx"}));
    // The submit in frame 2 ends the edit once. Typing into Pass in that same frame moves the
    // focus away from User but must not report a second end.
    EXPECT_EQ(ends, std::vector<std::string>{"坦克abcx"});
    EXPECT_EQ(pass.text, "pw");
    EXPECT_EQ(pass.display_text(), "**");
    EXPECT_TRUE(pass.focused());

    // The focused field, and only it, has its bar along the bottom edge.
    std::vector<Rect> bars;
    // Picks the bars out by kind and colour, as the list also holds the fields' text calls. A
    // second bar would mean that User kept its focus mark.
    for (const DrawCall& c : scene.ui().widget_draw_list().calls)
        if (c.kind == DrawKind::Image && c.color == pass.focus_color) bars.push_back(c.rect);
    ASSERT_EQ(bars.size(), 1u);
    const auto* pass_rect = pass.game_object().get_component<RectTransform>();
    const Rect field = pass_rect->screen_rect();
    EXPECT_FLOAT_EQ(bars[0].width, field.width);
    EXPECT_FLOAT_EQ(bars[0].height, 3);
    EXPECT_FLOAT_EQ(bars[0].x, field.x);
}

TEST(Image, FillAmountIsHeldToZeroOneWhenDrawn) {
    test::UiScene scene;
    auto& bar = scene.widget("Bar", {0, 0}, {200, 20}).add_component<Image>();
    bar.type = ImageType::Filled;
    // Pairs of the stored amount and the one expected in the draw call: 3 is drawn as 1 and -2 as
    // 0.
    const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {3, 1}, {-2, 0}, {1, 1}, {0, 0}};
    for (auto [stored, drawn] : cases) {
        bar.fill_amount = stored;
        scene.frame();
        const auto& calls = scene.ui().widget_draw_list().calls;
        // Holds for an amount of 0 too: an empty bar still has its draw call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FLOAT_EQ(calls[0].fill, drawn) << stored;
        EXPECT_FLOAT_EQ(bar.fill_amount, stored) << "the stored value is left as set";
        // 400 - 200 / 2 = 300 and 300 - 20 / 2 = 290. The rectangle keeps its full size at every
        // amount; only `fill` says how much of it shows.
        EXPECT_EQ(calls[0].rect, (Rect{300, 290, 200, 20})) << "top-left pixels";
    }
    bar.type = ImageType::Simple;
    bar.fill_amount = 0.5f;
    scene.frame();
    EXPECT_FLOAT_EQ(scene.ui().widget_draw_list().calls.at(0).fill, 1) << "only filled images are cut";
}

TEST(EventTrigger, ScriptedPressHoldsUntilReleaseLikeAFireButton) {
    test::UiScene scene;
    auto& fire = scene.widget("FireBtn", {300, -200}, {80, 80});
    auto& counter = scene.engine.create_object("Counter").add_component<UiTestClicker>();
    auto& trigger = fire.add_component<EventTrigger>();
    // The entry names a target object and a method, as scene content would, while the listeners
    // below are plain code. Both must fire for the same press.
    trigger.triggers.push_back({PointerEventType::PointerDown, &counter.game_object(), "Hit"});
    bool held = false;
    trigger.add_listener(PointerEventType::PointerDown, [&](const PointerEvent&) { held = true; });
    trigger.add_listener(PointerEventType::PointerUp, [&](const PointerEvent&) { held = false; });

    ASSERT_EQ(scene.ui().script_press("FireBtn"), "");
    scene.frame();
    EXPECT_TRUE(held);
    EXPECT_EQ(counter.hits, 1) << "the content call of the pointer-down entry";
    scene.frame();
    scene.frame();
    EXPECT_TRUE(held) << "a press lasts until released";
    ASSERT_EQ(scene.ui().script_release("FireBtn"), "");
    scene.frame();
    EXPECT_FALSE(held);
    // Still 1 after several held frames and the release: pointer-down fires when the press begins,
    // not once per frame.
    EXPECT_EQ(counter.hits, 1);
}

// The widget list is kept between frames; every change of the hierarchy between two
// frames shows in the next frame's draw list, and moving a widget needs no change.
TEST(WidgetList, FollowsEachChangeOfTheHierarchy) {
    test::UiScene scene;
    GameObject& a = scene.widget("A", {0, 0}, {10, 10});
    a.add_component<Image>();
    GameObject& b = scene.widget("B", {100, 0}, {10, 10});
    b.add_component<Image>();
    GameObject& other = scene.engine.create_object("Other");
    other.add_component<RectTransform>();
    Canvas& over = other.add_component<Canvas>();
    // Runs a frame before reading, so each result reflects the change made just before it. The
    // paths come in drawing order, which makes a wrong order fail as well as a missing widget.
    auto sources = [&] {
        scene.frame();
        std::string s;
        for (const DrawCall& c : scene.ui().widget_draw_list().calls) s += c.source + " ";
        return s;
    };
    ASSERT_EQ(sources(), "Canvas/A Canvas/B ");
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* drawn;
    };
    // The steps build on one another and can't be reordered: "that canvas below" needs B already
    // moved to Other, and "touch seen" brings back A and its child C, both hidden by the TouchOnly
    // before it. After the last step A is the first call, 10 units wide at (50, 50) from the
    // centre, so its top left is (400 + 50 - 5, 300 - 50 - 5) = (445, 245).
    const Step steps[] = {
        {"moved", [&] { a.get_component<RectTransform>()->anchored_position = {50, 50}; }, "Canvas/A Canvas/B "},
        {"hidden", [&] { a.set_active(false); }, "Canvas/B "},
        {"shown", [&] { a.set_active(true); }, "Canvas/A Canvas/B "},
        {"image off", [&] { b.get_component<Image>()->set_enabled(false); }, "Canvas/A "},
        {"image on", [&] { b.get_component<Image>()->set_enabled(true); }, "Canvas/A Canvas/B "},
        {"to front", [&] { a.transform().set_sibling_index(1); }, "Canvas/B Canvas/A "},
        {"to another canvas", [&] { b.transform().set_parent(&other.transform(), false); }, "Canvas/A Other/B "},
        {"that canvas below", [&] { over.sorting_order = -1; }, "Other/B Canvas/A "},
        {"renamed", [&] { other.name = "Top"; }, "Top/B Canvas/A "},
        {"new child", [&] { scene.widget("C", {0, 0}, {5, 5}, &a).add_component<Image>(); }, "Top/B Canvas/A Canvas/A/C "},
        {"touch only", [&] { a.add_component<TouchOnly>(); }, "Top/B "},
        {"touch seen", [&] { scene.engine.input.touch_in_use = true; }, "Top/B Canvas/A Canvas/A/C "},
        {"destroyed", [&] { // gone at the end of the frame it was destroyed in
             // The destroyed object lasts through this frame, so sources() has to read the one
             // after it.
             scene.engine.destroy(other);
             scene.frame();
         },
         "Canvas/A Canvas/A/C "},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(sources(), s.drawn) << s.what;
    }
    // A moved widget is drawn where it now is.
    EXPECT_EQ(scene.ui().widget_draw_list().calls.at(0).rect, (Rect{445, 245, 10, 10}));
}

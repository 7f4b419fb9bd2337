/*
 * Checks the immediate-mode GUI by running small components for a frame and reading what was
 * recorded. The components draw in on_gui(), and the draw list keeps their calls from back to
 * front. Presses go in through Input or a scripted click before a frame and come back from
 * button() and selection_grid(), whose results the components store. Drawing counts y from the top
 * while Input counts it from the bottom, so the tests convert with 600 - y. One test reads the
 * pass from the JSON report of run_sim(), and the last sets a modal widget against the pass.
 */
#include "engine/core/reflection.hpp"
#include "engine/sim/harness.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/gui.hpp"
#include "support/temp_content.hpp"
#include "ui_scene.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

using namespace zk;
using nlohmann::json;

namespace {

/// A drawing pass like the game's: a tinted label, a notice image, a button and a
/// radar-style rotation it forgets to undo.
class UiTestPainter : public Component {
public:
    int presses = 0;
    void on_gui() override {
        // The half alpha must show in the label and the image, and must not reach UiTestSecond.
        gui::set_color({1, 1, 1, 0.5f});
        GuiStyle style;
        style.text_color = Color::red();
        style.font_size = 40;
        style.alignment = TextAnchor::MiddleCenter;
        gui::label({515, 100, 256, 144}, "850", style);
        gui::draw_texture({10, 20, 64, 32}, "kill_en");
        if (gui::button({100, 400, 300, 40}, "Classic")) ++presses;
        // Comes after the button, so the button is hit where its rectangle says. The turn is still
        // in force when on_gui() returns.
        gui::rotate_around_pivot(90, {200, 200});
    }
};

/// Draws after the painter: must start with a fresh colour and matrix.
class UiTestSecond : public Component {
public:
    int selected = 0;
    std::vector<std::string> names{"T-34", "Tiger", "Sherman"};
    void on_gui() override {
        gui::label({0, 0, 50, 20}, "plain");
        // One column, so the 120 pixels are shared by three rows of 40 that start at y 25, 65 and
        // 105. The old index goes in and the new one comes out, so selected has to last between
        // frames.
        selected = gui::selection_grid({25, 25, 150, 120}, selected, names, 1);
        // The callback draws the window's content; the final argument is what makes the window
        // borderless.
        gui::window(
            7, {0, 0, 800, 600}, [](int) { gui::draw_texture({515, 100, 160, 120}, "blackScreen_en"); }, "", true);
        gui::bring_window_to_front(7);
        gui::label({0, 580, 100, 20}, "after the window");
    }
};

} // namespace

// Lets the JSON scene below create the type by name and the dump read presses by path.
// UiTestSecond is added from code alone and does without.
ZK_REFLECT(UiTestPainter, Component) { t.field("presses", &UiTestPainter::presses); }

TEST(Gui, PassIsRecordedWithFreshStatePerComponentAndWindowsInFront) {
    test::UiScene scene;
    scene.engine.create_object("Painter").add_component<UiTestPainter>();
    // Created second, so its calls follow the painter's three in the list.
    auto& second = scene.engine.create_object("Second").add_component<UiTestSecond>();
    scene.frame();
    const auto& calls = scene.ui().gui_draw_list().calls;
    // Three calls of the painter, then a label, three cells, a label, the window and its image.
    // The indexes below rest on this count and order.
    ASSERT_EQ(calls.size(), 10u);

    EXPECT_EQ(calls[0].kind, DrawKind::Text);
    EXPECT_EQ(calls[0].text, "850");
    EXPECT_EQ(calls[0].rect, (Rect{515, 100, 256, 144}));
    EXPECT_EQ(calls[0].color, (Color{1, 0, 0, 0.5f})) << "style colour times the GUI colour";
    EXPECT_EQ(calls[0].font_size, 40);
    EXPECT_EQ(calls[0].alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(calls[0].source, "Painter/UiTestPainter");
    EXPECT_EQ(calls[1].kind, DrawKind::Image);
    EXPECT_EQ(calls[1].image, "kill_en");
    EXPECT_EQ(calls[1].color, (Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(calls[2].kind, DrawKind::Button);
    EXPECT_EQ(calls[2].text, "Classic");

    EXPECT_EQ(calls[3].text, "plain");
    EXPECT_EQ(calls[3].color, Color::white()) << "the next component starts with a fresh colour";
    EXPECT_TRUE(calls[3].matrix.is_identity()) << "and a fresh matrix";
    EXPECT_EQ(calls[3].font_size, kDefaultGuiFontSize);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[4 + i].kind, DrawKind::Button);
        EXPECT_EQ(calls[4 + i].text, second.names[static_cast<size_t>(i)]);
        EXPECT_EQ(calls[4 + i].rect, (Rect{25, 25 + 40.0f * static_cast<float>(i), 150, 40}));
        EXPECT_EQ(calls[4 + i].selected, i == 0);
    }
    EXPECT_EQ(calls[7].text, "after the window") << "drawn later, but the window stays in front";
    EXPECT_EQ(calls[8].kind, DrawKind::Window);
    EXPECT_TRUE(calls[8].borderless);
    EXPECT_EQ(calls[9].image, "blackScreen_en");
    EXPECT_EQ(calls[9].window, 7);
}

TEST(Gui, ButtonsAndGridCellsReportPressesUnderTheMatrix) {
    test::UiScene scene;
    auto& painter = scene.engine.create_object("Painter").add_component<UiTestPainter>();
    auto& second = scene.engine.create_object("Second").add_component<UiTestSecond>();
    Input& in = scene.engine.input;
    auto press_at = [&](Vec2 top_left) {
        // 420 from the top becomes 180 from the bottom of the 600-pixel screen.
        in.set_mouse_position({top_left.x, 600 - top_left.y});
        in.set_mouse_button(0, true);
        scene.frame();
        // The release gets a frame of its own, so the next press starts from a button that is up.
        in.set_mouse_button(0, false);
        scene.frame();
    };
    press_at({250, 420});
    EXPECT_EQ(painter.presses, 1);
    press_at({100, 100}); // the second grid cell (65..105)
    EXPECT_EQ(second.selected, 1);
    // The click on the grid must not count for the painter as well.
    EXPECT_EQ(painter.presses, 1);

    // A scripted click by label.
    scene.ui().script_gui_click("Sherman");
    // The click is given before the frame and takes effect while the frame runs; Sherman has index
    // 2.
    scene.frame();
    EXPECT_EQ(second.selected, 2);
}

namespace {
/// A button drawn under a quarter turn about (200, 200).
class UiTestTurned : public Component {
public:
    int presses = 0;
    void on_gui() override {
        gui::rotate_around_pivot(90, {200, 200});
        // As written the rectangle spans x 250..350 and y 190..210; the quarter turn puts it at x
        // 190..210 and y 250..350.
        if (gui::button({250, 190, 100, 20}, "Turned")) ++presses;
    }
};
} // namespace

TEST(Gui, AButtonUnderARotationIsPressedWhereItAppears) {
    test::UiScene scene;
    auto& turned = scene.engine.create_object("Turned").add_component<UiTestTurned>();
    Input& in = scene.engine.input;
    // (300, 200) is the middle of the rectangle before the turn and must miss; the turn moves it
    // to (200, 300), which must hit. The second number is the running total of presses.
    const std::pair<Vec2, int> cases[] = {{{300, 200}, 0}, {{200, 300}, 1}}; // top-left pixels
    for (auto [point, presses] : cases) {
        in.set_mouse_position({point.x, 600 - point.y});
        in.set_mouse_button(0, true);
        scene.frame();
        in.set_mouse_button(0, false);
        scene.frame();
        EXPECT_EQ(turned.presses, presses) << point.x << "," << point.y;
    }
    const auto corners = scene.ui().gui_draw_list().calls.at(0).corners();
    // (250, 190) is (50, -10) from the pivot; a clockwise turn makes that (10, 50), which gives
    // (210, 250).
    EXPECT_NEAR(corners[0].x, 210, 1e-3f); // the rectangle's top left (250, 190) turned
    EXPECT_NEAR(corners[0].y, 250, 1e-3f);
}

TEST(Gui, RotationAroundAPivotTurnsWhatFollows) {
    const Affine2 m = Affine2::rotation_around(90, {100, 100});
    const Vec2 right_of_pivot = m.apply({110, 100});
    // (10, 0) from the pivot turns to (0, 10). The tolerance allows for rounding in the rotation.
    EXPECT_NEAR(right_of_pivot.x, 100, 1e-4f);
    EXPECT_NEAR(right_of_pivot.y, 110, 1e-4f) << "clockwise on a screen whose y points down";
    // The inverse times the matrix must leave a point where it was.
    const Vec2 back = (m.inverse() * m).apply({3, 4});
    EXPECT_NEAR(back.x, 3, 1e-4f);
    EXPECT_NEAR(back.y, 4, 1e-4f);
}

TEST(Gui, DumpGuiPrintsTheDrawingPassOfAFrame) {
    test::TempContent content;
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "Show", "file": "show.json"}]})");
    content.write("scenes/show.json", R"({"objects": [{"name": "Painter", "components": [{"type": "UiTestPainter"}]}]})");
    // The script presses the button by its label, without a mouse position, in the last frame of
    // the run.
    content.write("s.json", R"({"events": [{"frame": 2, "click": {"gui": "Classic"}}]})");
    SimOptions o;
    o.content_dir = content.dir();
    o.scene = "Show";
    o.frames = 2;
    o.dump_gui = true;
    o.script = (content.dir() / "s.json").string();
    o.dumps = {"Painter/UiTestPainter.presses"};
    std::ostringstream out, err;
    ASSERT_EQ(run_sim(o, out, err), 0) << err.str();
    const json r = json::parse(out.str());
    // Events with a gui entry hold one drawing pass each, so the two frames must give two of them.
    std::vector<json> passes;
    for (const auto& e : r["events"])
        if (e.contains("gui")) passes.push_back(e);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0]["frame"], 1);
    const json& label = passes[0]["gui"][0];
    EXPECT_EQ(label["kind"], "text");
    EXPECT_EQ(label["text"], "850");
    EXPECT_EQ(label["rect"], json::parse("[515.0, 100.0, 256.0, 144.0]"));
    EXPECT_EQ(passes[1]["gui"][0]["source"], "Painter/UiTestPainter");
    EXPECT_EQ(passes[0]["gui"][1]["image"], "kill_en");
    EXPECT_EQ(r["dumps"].back()["values"]["Painter/UiTestPainter.presses"], 1) << "clicked by its label in frame 2";
}

// A menu panel over a HUD: while it shows, the HUD widgets (also those later in the
// hierarchy, which would draw over it) are neither drawn nor hit, the panel draws last,
// and the immediate-mode pass runs but draws nothing and takes no press; hidden again,
// all is back.
TEST(Gui, AShownModalPanelHidesTheRestOfItsCanvasAndTheDrawingPass) {
    test::UiScene scene;
    auto& painter = scene.engine.create_object("Painter").add_component<UiTestPainter>();
    GameObject& menu = scene.widget("Menu", {0, 0}, {400, 300}); // 200..600 x 150..450
    menu.add_component<Image>();
    menu.add_component<ModalPanel>();
    // Its centre is at x 250, so it spans 150..350 x 250..350: the point at x 170 lies on it
    // alone, and the one at x 300 is shared with the menu.
    GameObject& later = scene.widget("Later", {-150, 0}, {200, 100}); // sticks out left
    later.add_component<Image>();
    Input& in = scene.engine.input;
    // Joins the sources in drawing order with a space after each, which is why the expected texts
    // end in a space.
    auto sources = [&] {
        std::string out;
        for (const DrawCall& c : scene.ui().widget_draw_list().calls) out += c.source + " ";
        return out;
    };
    auto press_button = [&] { // on the painter's button (100..400, 400..440 from the top)
        in.set_mouse_position({250, 600 - 420});
        in.set_mouse_button(0, true);
        scene.frame();
        in.set_mouse_button(0, false);
        scene.frame();
    };
    // The same scene serves all three passes, so the third also shows that nothing of the shown
    // panel lingers.
    for (bool shown : {false, true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        // Has to come before press_button(), whose frames draw and hit with this state.
        menu.set_active(shown);
        // presses adds up over the passes, so the checks compare with the count before this one.
        const int before = painter.presses;
        press_button();
        if (!shown) {
            EXPECT_EQ(sources(), "Canvas/Later ");
            EXPECT_EQ(painter.presses, before + 1);
            EXPECT_TRUE(scene.ui().gui_label_drawn("Classic"));
            EXPECT_FALSE(scene.ui().gui_draw_list().calls.empty());
            // y 300 is half of the 600-pixel height, so the point is the same counted from the top
            // or the bottom.
            EXPECT_EQ(scene.ui().hit_test({170, 300}), &later);
            continue;
        }
        EXPECT_EQ(sources(), "Canvas/Menu ");
        EXPECT_EQ(painter.presses, before);
        EXPECT_FALSE(scene.ui().gui_label_drawn("Classic"));
        EXPECT_TRUE(scene.ui().gui_draw_list().calls.empty());
        EXPECT_EQ(scene.ui().hit_test({170, 300}), nullptr) << "the hidden widget takes no pointer";
        EXPECT_EQ(scene.ui().hit_test({300, 300}), &menu) << "where the two cross, the menu";
    }
}

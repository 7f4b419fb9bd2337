// World-space canvases: panels placed by their transform and seen through the main
// camera, under the screen canvases and out of the pointers' way.

#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "ui_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

using namespace zk;

namespace {

/// An 800x600 screen (from UiScene, with its screen canvas) and a main camera at the
/// origin looking along +z with a 60 degree view: at distance d one metre is
/// 300 / (tan 30° d) pixels.
class WorldCanvas : public ::testing::Test {
  protected:
    void SetUp() override {
        camera_go.tag = "MainCamera";
        camera_go.add_component<Camera>().field_of_view = 60;
    }
    static float pixels_per_metre(float d) { return 300 / (std::tan(glm::radians(30.0f)) * d); }
    /// A 200x40-unit panel (a centimetre a unit) with an image filling it.
    GameObject& panel(const std::string& name, Vec3 at, int sorting_order = 0) {
        GameObject& go = scene.engine.create_object(name);
        go.transform().set_position(at);
        go.add_component<RectTransform>().size_delta = {200, 40};
        auto& c = go.add_component<Canvas>();
        c.render_mode = CanvasRenderMode::WorldSpace;
        c.world_unit_size = 0.01f;
        c.sorting_order = sorting_order;
        GameObject& fill = scene.engine.create_object(name + "Fill");
        fill.transform().set_parent(&go.transform(), false);
        auto& r = fill.add_component<RectTransform>();
        r.anchor_min = {0, 0};
        r.anchor_max = {1, 1};
        r.size_delta = {0, 0};
        fill.add_component<Image>();
        return go;
    }
    std::vector<DrawCall> calls_of(const std::string& source) {
        std::vector<DrawCall> out;
        for (const DrawCall& c : scene.ui().widget_draw_list().calls)
            if (c.source == source) out.push_back(c);
        return out;
    }

    test::UiScene scene;
    GameObject& camera_go = scene.engine.create_object("Camera");
};

/// A drawing pass with a world mark (a bracket round a point of the world, its label)
/// between two ordinary drawings.
class UiTestMarker : public Component {
public:
    void on_gui() override {
        gui::draw_texture({0, 0, 20, 20}, "notice");
        gui::set_world_marks(true);
        gui::draw_texture({390, 290, 20, 20}, "bracket");
        gui::label({430, 290, 100, 20}, "Red3 80.75m.");
        gui::set_world_marks(false);
        gui::draw_texture({0, 30, 20, 20}, "notice2");
    }
};

/// Draws after the marker: world marks do not carry over to another component.
class UiTestAfterMarker : public Component {
public:
    void on_gui() override { gui::draw_texture({0, 60, 20, 20}, "crosshair"); }
};

ZK_REFLECT(UiTestMarker, Component) {}
ZK_REFLECT(UiTestAfterMarker, Component) {}

TEST_F(WorldCanvas, APanelIsDrawnWhereTheCameraSeesItAtItsDistancesSize) {
    struct Case {
        const char* what;
        Vec3 at;
        Vec3 euler;
        bool drawn;
    };
    const Case cases[] = {
        {"ahead at 10 m", {0, 0, 10}, {0, 0, 0}, true},
        {"ahead at 20 m", {0, 0, 20}, {0, 0, 0}, true},
        {"right and up", {3, 1, 10}, {0, 0, 0}, true},
        {"behind the camera", {0, 0, -10}, {0, 0, 0}, false},
        {"turned edge-on", {0, 0, 10}, {0, 90, 0}, false},
    };
    GameObject& go = panel("Panel", {0, 0, 10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        go.transform().set_position(c.at);
        go.transform().set_rotation(euler(c.euler));
        scene.frame();
        const auto calls = calls_of("Panel/PanelFill");
        ASSERT_EQ(calls.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        const float k = pixels_per_metre(c.at.z);
        EXPECT_NEAR(calls[0].rect.width, 2 * k, 0.05f);
        EXPECT_NEAR(calls[0].rect.height, 0.4f * k, 0.05f);
        // Pixels from the top left: up in the world is up the screen.
        EXPECT_NEAR(calls[0].rect.center().x, 400 + c.at.x * k, 0.05f);
        EXPECT_NEAR(calls[0].rect.center().y, 300 - c.at.y * k, 0.05f);
    }
}

TEST_F(WorldCanvas, NothingIsDrawnWithoutAMainCamera) {
    panel("Panel", {0, 0, 10});
    scene.frame();
    ASSERT_EQ(calls_of("Panel/PanelFill").size(), 1u);
    camera_go.set_active(false);
    scene.frame();
    EXPECT_TRUE(calls_of("Panel/PanelFill").empty());
}

// What the renderer paints, bottom to top: the world's panels, the drawing pass's world
// marks, the screen canvases (so a panel covers a bracket lying under it), the rest of
// the pass (the dump marks the world's marks).
TEST_F(WorldCanvas, WorldMarksPaintOverTheWorldsPanelsAndUnderTheScreenCanvases) {
    scene.widget("Button", {0, 0}, {50, 50}).add_component<Image>();
    panel("Near", {0, 0, 5});
    scene.engine.create_object("Marker").add_component<UiTestMarker>();
    scene.engine.create_object("After").add_component<UiTestAfterMarker>();
    scene.frame();
    std::vector<std::string> order;
    for (const DrawCall* c : scene.ui().painting_order())
        order.push_back(c->image.empty() ? c->source + " " + c->text : c->source + " " + c->image);
    EXPECT_EQ(order, (std::vector<std::string>{"Near/NearFill ", "Marker/UiTestMarker bracket",
                                               "Marker/UiTestMarker Red3 80.75m.", "Canvas/Button ",
                                               "Marker/UiTestMarker notice", "Marker/UiTestMarker notice2",
                                               "After/UiTestAfterMarker crosshair"}));
    const auto& pass = scene.ui().gui_draw_list().calls;
    ASSERT_EQ(pass.size(), 5u) << "the pass's own list keeps every call in the order drawn";
    EXPECT_EQ(draw_call_json(pass[1]).value("world_mark", false), true);
    EXPECT_FALSE(draw_call_json(pass[0]).contains("world_mark"));

    // Without a screen canvas the marks still paint over the world's panels.
    scene.engine.find("Canvas")->set_active(false);
    scene.frame();
    order.clear();
    for (const DrawCall* c : scene.ui().painting_order()) order.push_back(c->source + " " + c->image);
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], "Near/NearFill ");
    EXPECT_EQ(order[1], "Marker/UiTestMarker bracket");
}

TEST_F(WorldCanvas, PanelsDrawUnderTheScreenFarthestFirstAndLetPointersThrough) {
    scene.widget("Button", {0, 0}, {50, 50}).add_component<Image>();
    panel("Near", {0, 0, 5}, 10);
    panel("Far", {0, 0, 30}, 20);
    scene.frame();
    std::vector<std::string> order;
    for (const DrawCall& c : scene.ui().widget_draw_list().calls)
        order.push_back(c.source);
    EXPECT_EQ(order, (std::vector<std::string>{"Far/FarFill", "Near/NearFill", "Canvas/Button"}));
    EXPECT_EQ(scene.ui().hit_test({400, 300}), scene.engine.find("Canvas/Button"));
    EXPECT_EQ(scene.ui().hit_test({400 + 40, 300}), nullptr)
        << "inside the near panel, outside the button";
}

} // namespace

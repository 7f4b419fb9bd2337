// World-space canvases: panels placed by their transform and seen through the main
// camera, under the screen canvases and out of the pointers' way.

#include "engine/render/camera.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "ui_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>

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

/*
 * Checks how canvas units become pixels and how anchors, pivots, rotation and sibling order decide
 * where a widget is and which one is hit. CanvasScaler is tested alone with plain numbers; the
 * other tests build widgets in a UiScene and compare rectangles and points worked out by hand.
 * Screen rectangles here have their origin at the bottom left with y pointing up.
 */
#include "engine/ui/rect_transform.hpp"

#include "engine/ui/graphic.hpp"
#include "ui_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace zk;

TEST(CanvasScaler, MatchesWidthHeightOrABlend) {
    // The reference is 800x600, so a 1600x600 screen has a width ratio of 2 and a height ratio of
    // 1. Match 0 takes the width and match 1 the height. Halfway gives 2^0.5 * 1^0.5, about 1.414,
    // and not the plain average 1.5. Expand takes the smaller ratio, Shrink the larger.
    struct Case {
        Vec2 screen;
        float match;
        ScreenMatchMode mode;
        float scale;
    } cases[] = {
        {{1600, 1200}, 0, ScreenMatchMode::MatchWidthOrHeight, 2},
        {{1600, 600}, 0, ScreenMatchMode::MatchWidthOrHeight, 2},
        {{1600, 600}, 1, ScreenMatchMode::MatchWidthOrHeight, 1},
        {{1600, 600}, 0.5f, ScreenMatchMode::MatchWidthOrHeight, std::sqrt(2.0f)},
        {{1600, 600}, 0, ScreenMatchMode::Expand, 1},
        {{1600, 600}, 0, ScreenMatchMode::Shrink, 2},
    };
    for (const auto& c : cases) {
        CanvasScaler s;
        s.reference_resolution = {800, 600};
        s.match_width_or_height = c.match;
        s.screen_match_mode = c.mode;
        EXPECT_NEAR(s.scale_for(c.screen), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

TEST(RectTransform, AnchorsPlaceAndSizeInTheParent) {
    test::UiScene scene(1600, 1200); // canvas 800x600 units at 2 pixels per unit
    // UiScene sets the reference to the screen size, which would give scale 1, so it is replaced
    // to get 2 pixels per unit.
    scene.canvas().get_component<CanvasScaler>()->reference_resolution = {800, 600};
    auto& panel = scene.widget("Panel", {10, 20}, {100, 50});
    auto& stretch = *scene.widget("Stretch", {0, 0}, {-20, -20}).get_component<RectTransform>();
    // With anchors at opposite corners the size is the parent's plus size_delta: 800 - 20 by 600 -
    // 20.
    stretch.anchor_min = {0, 0};
    stretch.anchor_max = {1, 1};
    auto& corner = *scene.widget("Corner", {5, 5}, {40, 30}, &panel).get_component<RectTransform>();
    corner.anchor_min = corner.anchor_max = corner.pivot = {0, 0};

    // The panel's left edge is at 360 units and its bottom at 295, which doubles to pixel (720,
    // 590).
    EXPECT_EQ(panel.get_component<RectTransform>()->screen_rect(), (Rect{2 * (400 + 10 - 50), 2 * (300 + 20 - 25), 200, 100}));
    EXPECT_EQ(stretch.size(), Vec2(780, 580));
    EXPECT_EQ(stretch.screen_rect(), (Rect{20, 20, 1560, 1160}));
    // The corner sits 5 units in from the panel's bottom left.
    EXPECT_EQ(corner.screen_rect(), (Rect{2 * (360 + 5), 2 * (295 + 5), 80, 60}));
    // Measured from the panel's pivot at its centre: -50 + 5 and -25 + 5.
    EXPECT_EQ(corner.local_position(), Vec3(-45, -20, 0));

    corner.set_local_position({0, 0, 0});
    EXPECT_EQ(corner.anchored_position, Vec2(50, 25)) << "local position is relative to the parent's pivot";
}

TEST(RectTransform, ScreenPointToLocalPointAndWhenItFails) {
    test::UiScene scene;
    auto& go = scene.widget("Dial", {100, 0}, {100, 100}); // centred at pixel (500, 300)
    auto& rect = *go.get_component<RectTransform>();
    Vec2 local;
    ASSERT_TRUE(rect.screen_to_local({520, 310}, local));
    EXPECT_NEAR(local.x, 20, 1e-4f);
    EXPECT_NEAR(local.y, 10, 1e-4f);

    go.transform().set_local_euler_angles({0, 0, 90}); // a quarter turn on the screen
    // The same pixel, still (20, 10) from the centre, reads as (10, -20) along the turned axes.
    ASSERT_TRUE(rect.screen_to_local({520, 310}, local));
    EXPECT_NEAR(local.x, 10, 1e-4f);
    EXPECT_NEAR(local.y, -20, 1e-4f);

    struct Failing {
        const char* why;
        Vec3 euler, scale;
        bool on_canvas;
    } failing[] = {
        {"squashed to a line", {0, 0, 0}, {0, 1, 1}, true},
        {"turned edge-on to the screen", {0, 90, 0}, {1, 1, 1}, true},
        {"on no canvas", {0, 0, 0}, {1, 1, 1}, false},
    };
    // Rotation, scale and parent are all set again for each case, so one failure cannot leak into
    // the next.
    for (const auto& f : failing) {
        go.transform().set_local_euler_angles(f.euler);
        go.transform().set_local_scale(f.scale);
        go.transform().set_parent(f.on_canvas ? &scene.canvas().transform() : nullptr, false);
        local = {7, 7};
        EXPECT_FALSE(rect.screen_to_local({500, 300}, local)) << f.why;
        EXPECT_FALSE(rect.contains_screen_point({500, 300})) << f.why;
    }
}

TEST(RectTransform, LastSiblingIsOnTopForHitsAndDrawing) {
    test::UiScene scene;
    auto& a = scene.widget("A", {0, 0}, {100, 100});
    auto& b = scene.widget("B", {20, 0}, {100, 100});
    a.add_component<Image>().sprite = "a";
    b.add_component<Image>().sprite = "b";
    // A covers x 350 to 450 and B 370 to 470, so both contain x = 400, and B wins as the later
    // sibling.
    EXPECT_EQ(scene.ui().hit_test({400, 300}), &b);
    a.get_component<RectTransform>()->set_as_last_sibling();
    EXPECT_EQ(a.get_component<RectTransform>()->sibling_index(), 1);
    EXPECT_EQ(scene.ui().hit_test({400, 300}), &a);
    EXPECT_EQ(scene.ui().hit_test({360, 300}), &a) << "only A reaches this far left";
    EXPECT_EQ(scene.ui().hit_test({465, 300}), &b);
    scene.frame();
    // The list runs from back to front: the last call is the widget on top.
    const auto& calls = scene.ui().widget_draw_list().calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].image, "b");
    EXPECT_EQ(calls[1].image, "a");
}

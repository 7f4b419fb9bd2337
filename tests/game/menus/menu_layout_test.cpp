// The menu screens laid out by their anchors on desktop window sizes: every button
// that shows is on the screen and no two of them overlap (from the UI's own
// rectangles), so none hides another one's caption or takes its clicks.

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/rect_transform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The comparisons are strict, so rectangles that merely share an edge do not overlap: one ending
// at x = 100 and one starting there are apart.
bool overlap(const zk::Rect& a, const zk::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Names an object by its chain of parents, such as Canvas/BackButton, so that a failure tells
// apart buttons of the same name.
std::string path_of(const zk::GameObject& go) {
    std::string path = go.name;
    for (const zk::Transform* t = go.transform().parent(); t; t = t->parent())
        path = t->game_object().name + "/" + path;
    return path;
}

// The parameter is the name of the scene to load.
class MenuLayout : public testing::TestWithParam<const char*> {};

TEST_P(MenuLayout, ButtonsAreOnScreenAndApartAtEveryDesktopSize) {
    zk::set_console_log(false);
    for (auto [w, h] : std::vector<std::pair<int, int>>{{800, 600}, {1280, 720}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The size is set before the scene loads, so the anchors are resolved against this window.
        zk::Screen::set_size(w, h);
        zk::Engine engine(zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true});
        ASSERT_FALSE(engine.load_scene_now(GetParam()));
        for (int i = 0; i < 10; ++i)
            engine.tick(1.0f / 60);
        std::vector<std::pair<std::string, zk::Rect>> buttons;
        for (const zk::Button* b : engine.find_objects_of_type<zk::Button>()) {
            // Buttons under an inactive parent are skipped too, since panels that are not shown
            // may share the same place.
            if (!b->game_object().active_in_hierarchy()) continue;
            const auto* r = b->game_object().get_component<zk::RectTransform>();
            if (!r) continue;
            buttons.emplace_back(path_of(b->game_object()), r->screen_rect());
        }
        // With an empty list the loops below would pass without checking anything.
        ASSERT_FALSE(buttons.empty()) << "the screen's buttons show";
        for (const auto& [name, rect] : buttons) {
            EXPECT_GE(rect.x, 0) << name;
            EXPECT_GE(rect.y, 0) << name;
            // The far edges get half a pixel for rounding: at a width of 800, a right edge at
            // 800.5 still passes.
            EXPECT_LE(rect.x + rect.width, w + 0.5f) << name;
            EXPECT_LE(rect.y + rect.height, h + 0.5f) << name;
        }
        // Starting j after i compares each pair once and never a button with itself; four buttons
        // give six pairs.
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(overlap(buttons[i].second, buttons[j].second))
                    << buttons[i].first << " and " << buttons[j].first;
    }
    // The screen size and the console log setting outlast the engine, so both are set again for
    // the tests that follow in the same process.
    zk::Screen::set_size(1280, 720);
    zk::set_console_log(true);
}

// Each scene becomes a test of its own, so a failure in one does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Screens, MenuLayout,
                         testing::Values("zolvek_menu", "zolvek_settings", "zolvek_legacy",
                                         "zolvek_totals", "zolvek_archive",
                                         "zolvek_lottery", "zolvek_garage", "login", "GameOver",
                                         "gameover_shibai"));

} // namespace

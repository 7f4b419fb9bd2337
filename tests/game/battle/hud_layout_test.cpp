// The battle HUD laid out by its anchors on window and phone sizes from 800x600 to
// 3840x2160 (4:3 to 21:9): no two panels overlap (from the UI's own rectangles), every
// panel is on the screen, the radar square sits inside its frame and its marks grow with
// it, no enemy's hit-point bar sits over the reticle, and the phone controls stay hidden
// without touch input. Once touch is seen the sticks and buttons join the panels, in the
// battles whose HUD carries more (the versus battle's score bar and support button, the
// modes' banners and mission prompts), under the same rules, with the window's
// frame-rate panel among them. The pause menu covers the HUD: nothing of it (nor the
// panels over the tanks) is drawn or takes a click while the menu is up. The marks of
// the world (target brackets, lock labels, damage numbers) lie under the HUD's panels.
// Pictures are kept in <build>/screenshots/.

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/joystick.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/radar_system.hpp"
#include "game/battle/tank_hud.hpp"
#include "game/platform/battle_frame_rate.hpp"
#include "game/platform/device_report.hpp"
#include "game/weapons/damage_popup.hpp"
#include "game/weapons/weapon_launcher.hpp"
#include "game/weapons/reticle_clearance.hpp"
#include "support/screenshot_run.hpp"
#include "support/ui_rects.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

struct Panel {
    std::string name;
    zk::Rect rect; // pixels from the bottom left
};

bool overlap(const zk::Rect& a, const zk::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

using zk_test::subtree_rect;
using zk_test::unite;

std::vector<Panel> hud_panels(zk::Engine& engine) {
    std::vector<Panel> out;
    // The reticle group (ring, crosshair, fire-control text, aim hint) is one panel.
    const std::vector<std::vector<const char*>> groups = {
        {"Canvas/Map"},
        {"Canvas/UI/Status"},
        {"Canvas/UI/Speed"},
        {"Canvas/UI/Crew"},
        {"Canvas/UI/Repair"},
        {"Canvas/UI/Ammo"},
        {"Canvas/UI/AmmoRacks"},
        {"Canvas/UI/AimRing", "Canvas/UI/Crosshair", "Canvas/UI/CrosshairMask"},
    };
    for (const auto& g : groups) {
        Panel p{g[0], {}};
        bool first = true;
        for (const char* path : g) {
            zk::GameObject* go = engine.find(path);
            EXPECT_NE(go, nullptr) << path;
            if (!go) continue;
            const auto* r = go->get_component<zk::RectTransform>();
            if (!r) continue;
            p.rect = first ? subtree_rect(*r) : unite(p.rect, subtree_rect(*r));
            first = false;
        }
        out.push_back(p);
    }
    return out;
}

const std::vector<std::pair<int, int>> kSizes = {{800, 600},   {1024, 768},  {1280, 720},  {1280, 800}, {2560, 1080},
                                                  {1920, 1080}, {2340, 1080}, {3840, 2160}};

std::string size_name(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

/// Every panel and control the battle's HUD shows now: the children of the HUD's
/// interface layer and the ones a battle adds to its canvas, each with what is drawn
/// under it; the reticle's parts (ring, crosshair, hint) as one. Left out: the invisible
/// touch pad (it lies under the reticle on purpose, every control above it takes the
/// pointer first), the mission prompts and, without touch, the touch-only controls,
/// which are not drawn.
std::vector<Panel> shown_panels(zk::Engine& engine) {
    std::vector<Panel> out;
    Panel reticle{"reticle", {}};
    bool have_reticle = false;
    const bool touch = engine.input.touch_in_use;
    auto add = [&](zk::GameObject& go) {
        // The mission prompts are messages across the view for a few seconds, not panels.
        if (!go.active_in_hierarchy() || go.name == "TouchPad" || go.name == "Mission") return;
        if (!touch && go.get_component<zk::TouchOnly>()) return;
        const auto* r = go.get_component<zk::RectTransform>();
        if (!r) return;
        const zk::Rect rect = subtree_rect(*r);
        if (rect.width <= 0 || rect.height <= 0) return;
        if (go.name == "AimRing" || go.name == "Crosshair" || go.name == "CrosshairMask") {
            reticle.rect = have_reticle ? unite(reticle.rect, rect) : rect;
            have_reticle = true;
            return;
        }
        out.push_back({go.path(), rect});
    };
    zk::GameObject* canvas = engine.find("Canvas");
    EXPECT_NE(canvas, nullptr);
    if (!canvas) return out;
    for (zk::Transform* child : canvas->transform().children()) {
        zk::GameObject& go = child->game_object();
        if (go.name == "GameMenu") continue;
        if (go.name != "UI") {
            add(go);
            continue;
        }
        for (zk::Transform* part : child->children()) add(part->game_object());
    }
    if (have_reticle) out.push_back(reticle);
    return out;
}

/// The panels on the screen and apart; "" when they are, else what is wrong.
std::string layout_faults(const std::vector<Panel>& panels, int w, int h) {
    std::string out;
    auto show = [](const Panel& p) {
        return p.name + " (" + std::to_string(int(p.rect.x)) + "," + std::to_string(int(p.rect.y)) +
               " " + std::to_string(int(p.rect.width)) + "x" + std::to_string(int(p.rect.height)) + ")";
    };
    for (const Panel& p : panels)
        if (p.rect.x < 0 || p.rect.y < 0 || p.rect.x + p.rect.width > w + 0.5f ||
            p.rect.y + p.rect.height > h + 0.5f)
            out += show(p) + " leaves the screen\n";
    for (size_t i = 0; i < panels.size(); ++i)
        for (size_t j = i + 1; j < panels.size(); ++j)
            if (overlap(panels[i].rect, panels[j].rect))
                out += show(panels[i]) + " overlaps " + show(panels[j]) + "\n";
    return out;
}

TEST(HudLayout, NoTwoPanelsOverlapOnAnyDesktopSizeAndTheRadarFillsItsFrame) {
    zk::set_console_log(false);
    // The radar's marks measured against its square at the first size: the same share
    // of the square at every size (readable at 3840x2160 as at 800x600).
    float mark_share = 0, spread_share = 0;
    for (auto [w, h] : kSizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        zk::Screen::set_size(w, h);
        zk::Engine engine(zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true});
        ASSERT_FALSE(engine.load_scene_now("Battlefield"));
        for (int i = 0; i < 30; ++i)
            engine.tick(1.0f / 120);
        const auto panels = hud_panels(engine);
        for (const Panel& p : panels) {
            EXPECT_GE(p.rect.x, 0) << p.name;
            EXPECT_GE(p.rect.y, 0) << p.name;
            EXPECT_LE(p.rect.x + p.rect.width, w + 0.5f) << p.name;
            EXPECT_LE(p.rect.y + p.rect.height, h + 0.5f) << p.name;
        }
        for (size_t i = 0; i < panels.size(); ++i)
            for (size_t j = i + 1; j < panels.size(); ++j)
                EXPECT_FALSE(overlap(panels[i].rect, panels[j].rect))
                    << panels[i].name << " and " << panels[j].name;

        // The radar (drawn in the drawing pass, from the top left) inside the map frame.
        const RadarSystem* radar = engine.find_object_of_type<RadarSystem>();
        ASSERT_NE(radar, nullptr);
        const zk::Rect frame =
            engine.find("Canvas/Map")->get_component<zk::RectTransform>()->screen_rect();
        const float top = h - (frame.y + frame.height);
        EXPECT_GE(radar->inposition.x, frame.x);
        EXPECT_LE(radar->inposition.x + radar->Size, frame.x + frame.width + 0.5f);
        EXPECT_GE(radar->inposition.y, top);
        EXPECT_LE(radar->inposition.y + radar->Size, top + frame.height + 0.5f);
        EXPECT_NEAR(radar->inposition.x + radar->Size / 2, frame.x + frame.width / 2, 1.0f)
            << "centred";
        const zk::UiSystem& gui = engine.subsystem<zk::UiSystem>();
        float mark = 0, spread = 0;
        int marks = 0;
        const zk::Vec2 centre = radar->inposition + zk::Vec2(radar->Size / 2);
        for (const zk::DrawCall& c : gui.gui_draw_list().calls)
            if (c.image == "radar_enemy") {
                ++marks;
                mark = c.rect.width;
                spread = std::max(spread, glm::length(c.rect.center() - centre));
            }
        ASSERT_GT(marks, 0) << "the targets around the tank are on the radar";
        if (mark_share == 0) {
            mark_share = mark / radar->Size;
            spread_share = spread / radar->Size;
        }
        EXPECT_NEAR(mark / radar->Size, mark_share, mark_share * 0.1f) << "mark size";
        EXPECT_NEAR(spread / radar->Size, spread_share, spread_share * 0.1f) << "marks' spread";

        // The enemy's hit-point bar is lifted clear of the reticle it would cross.
        const zk::Rect reticle = panels.back().rect;
        const auto bars = engine.find_objects_of_type<ReticleClearance>();
        ASSERT_FALSE(bars.empty());
        bool lifted = false;
        for (const ReticleClearance* bar : bars) {
            const zk::Rect drawn = bar->DrawnRect();
            if (drawn.width <= 0) continue;
            EXPECT_FALSE(overlap(drawn, reticle)) << bar->game_object().transform().root()->game_object().name;
            lifted |= bar->lifted > 0;
        }
        EXPECT_TRUE(lifted) << "the still target ahead has its bar in the reticle's way";

        // No touch seen: the phone controls take no room and no pointer.
        const zk::UiSystem* ui = engine.find_subsystem<zk::UiSystem>();
        ASSERT_NE(ui, nullptr);
        for (const auto& call : ui->widget_draw_list().calls)
            for (const char* control :
                 {"DriveStick", "AimStick", "FireButton", "ShellButton", "CameraButton"})
                EXPECT_EQ(call.source.find(control), std::string::npos)
                    << call.source << " is drawn";
    }
    zk::Screen::set_size(1280, 720);
    zk::set_console_log(true);
}

TEST(HudLayout, PicturesAtEachDesktopSize) {
    for (auto [w, h] : kSizes) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const zk_test::Screenshot s =
            zk_test::run_screenshot("hud_" + size,
                                    "--scene Battlefield --frames 40 --width " +
                                        std::to_string(w) + " --height " + std::to_string(h),
                                    R"({"events": []})");
        EXPECT_EQ(s.width, w);
        EXPECT_EQ(s.height, h);
        EXPECT_GT(s.colours(), 50u) << size << ": a drawn battle, not an empty frame";
    }
}

TEST(HudLayout, PicturesOfThePhoneLayout) {
    // A finger's tap in a corner shows the phone controls; the versus battle carries the
    // fullest HUD (score bar, support button).
    const std::string tap =
        R"({"events": [{"frame": 5, "touches": [{"id": 1, "phase": "Began", "position": [2, 2]}]},
                       {"frame": 6, "touches": [{"id": 1, "phase": "Ended", "position": [2, 2]}]}]})";
    for (auto [w, h] : std::vector<std::pair<int, int>>{{800, 600}, {1280, 720}, {2340, 1080}}) {
        const std::string size = size_name(w, h);
        const zk_test::Screenshot s = zk_test::run_screenshot(
            "hud_touch_" + size,
            "--scene zolvek_duikang --frames 40 --width " + std::to_string(w) + " --height " +
                std::to_string(h),
            tap);
        EXPECT_EQ(s.width, w);
        EXPECT_GT(s.colours(), 50u) << size;
        // The fire button's red in its place at the bottom right (centred 110 units in from
        // each edge, the canvas scaled by the geometric mean of the two size ratios), left
        // of its label.
        const float unit = std::sqrt(w / 1280.0f * h / 720.0f);
        const int x = static_cast<int>(w - 165 * unit), y = static_cast<int>(h - 110 * unit);
        EXPECT_GT(s.count(x - 10, y - 10, 20, 20, [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; }), 300)
            << size << ": the fire button is drawn";
    }
}

/// The window's frame-rate panel under the radar, in pixels from the bottom left.
Panel frame_rate_panel(zk::Engine& engine, int h) {
    const zk::Rect r = BattleFrameRate::panel_rect(engine);
    return {"frame rate", {r.x, h - r.y - r.height, r.width, r.height}};
}

/// The mission prompts of the battle's canvas (shown a few seconds each, one at a time).
std::vector<zk::GameObject*> mission_prompts(zk::Engine& engine) {
    std::vector<zk::GameObject*> out;
    if (zk::GameObject* mission = engine.find("Canvas/Mission"))
        for (zk::Transform* child : mission->transform().children())
            if (child->game_object().get_component<zk::Image>()) out.push_back(&child->game_object());
    return out;
}

// The phone layout: in every battle whose HUD differs, at every size, with and without
// touch, no panel or control overlaps another or leaves the screen, and with touch the
// controls are drawn and take their pointers. The frame-rate panel (switched on) is one
// of them, each mission prompt is checked against them all as it shows, and the pause
// menu, which shows alone over the battle, keeps clear of the frame-rate panel.
TEST(HudLayout, TouchControlsAndPanelsKeepApartOnEverySize) {
    zk::set_console_log(false);
    ShowFps2::show = true;
    const std::vector<const char*> scenes = {"Battlefield", "zolvek_duikang", "Assault",
                                             "Annihilation", "TargetRange", "zolvek", "Demo1",
                                             "shamo"};
    const std::vector<const char*> controls = {"DriveStick",  "AimStick",     "FireButton",
                                               "ShellButton", "CameraButton", "PauseButton"};
    for (const char* scene : scenes)
        for (auto [w, h] : kSizes) {
            SCOPED_TRACE(std::string(scene) + " " + size_name(w, h));
            zk::Screen::set_size(w, h);
            zk::Engine engine(
                zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true});
            ASSERT_FALSE(engine.load_scene_now(scene));
            const auto prompts = mission_prompts(engine);
            for (bool touch : {false, true}) {
                SCOPED_TRACE(touch ? "touch" : "desktop");
                engine.input.touch_in_use = touch;
                for (int i = 0; i < 30; ++i)
                    engine.tick(1.0f / 120);
                auto panels = shown_panels(engine);
                panels.push_back(frame_rate_panel(engine, h));
                EXPECT_EQ(layout_faults(panels, w, h), "");
                for (zk::GameObject* prompt : prompts) {
                    std::vector<Panel> with = panels;
                    with.push_back({prompt->path(), subtree_rect(*prompt->get_component<zk::RectTransform>())});
                    EXPECT_EQ(layout_faults(with, w, h), "") << prompt->path();
                }
                if (!touch) continue;
                zk::UiSystem& ui = engine.subsystem<zk::UiSystem>();
                for (const char* control : controls) {
                    const std::string path = std::string("Canvas/UI/") + control;
                    zk::GameObject* go = engine.find(path);
                    ASSERT_NE(go, nullptr) << path;
                    bool drawn = false;
                    for (const auto& call : ui.widget_draw_list().calls)
                        drawn |= call.source == path;
                    EXPECT_TRUE(drawn) << path;
                    zk::Vec2 centre(0);
                    go->get_component<zk::RectTransform>()->screen_center(centre);
                    zk::GameObject* hit = ui.hit_test(centre);
                    EXPECT_TRUE(hit && (hit == go || hit->transform().is_child_of(go->transform())))
                        << path << " is under " << (hit ? hit->path() : "nothing");
                }
            }
            engine.input.set_key("Escape", true);
            engine.tick(1.0f / 120);
            engine.input.set_key("Escape", false);
            engine.tick(1.0f / 120);
            zk::GameObject* menu = engine.find("Canvas/GameMenu");
            ASSERT_TRUE(menu && menu->active_in_hierarchy());
            EXPECT_EQ(layout_faults({{"pause menu", subtree_rect(*menu->get_component<zk::RectTransform>())},
                                     frame_rate_panel(engine, h)},
                                    w, h),
                      "");
        }
    ShowFps2::show = false;
    zk::Screen::set_size(1280, 720);
    zk::set_console_log(true);
}

// The versus battle paused with Escape (the key that also shows the interface again):
// of the HUD's canvas only the pause menu is drawn, nothing of the immediate-mode marks
// (target brackets, crosshair, radar) nor of the world's panels (hit points over the
// tanks), and a click where a HUD button lay reaches none;
// Continue brings them all back. With and without touch (the phone controls hide too).
TEST(HudLayout, PauseMenuHidesTheHudAndItsButtonsUntilContinue) {
    zk::set_console_log(false);
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "desktop");
        zk::Screen::set_size(1280, 720);
        zk::Engine engine(zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true});
        ASSERT_FALSE(engine.load_scene_now("zolvek_duikang"));
        engine.input.touch_in_use = touch;
        for (int i = 0; i < 30; ++i)
            engine.tick(1.0f / 120);
        zk::UiSystem& ui = engine.subsystem<zk::UiSystem>();
        // The support button answers its key only; the panel under it must not show either.
        std::vector<std::string> buttons = {"Canvas/UI/Repair/FixButton", "Canvas/UI/SupplyButton"};
        if (touch) buttons.insert(buttons.end(), {"Canvas/UI/FireButton", "Canvas/UI/DriveStick"});
        std::vector<zk::Vec2> centres;
        for (const std::string& b : buttons) {
            zk::GameObject* go = engine.find(b);
            ASSERT_NE(go, nullptr) << b;
            zk::Vec2 c(0);
            go->get_component<zk::RectTransform>()->screen_center(c);
            centres.push_back(c);
            EXPECT_EQ(ui.hit_test(c), go) << b << " takes its clicks before the pause";
        }
        auto hud_calls = [&] {
            std::vector<std::string> out;
            for (const auto& call : ui.widget_draw_list().calls)
                if (call.source.rfind("Canvas/", 0) == 0 && call.source.rfind("Canvas/GameMenu", 0) != 0)
                    out.push_back(call.source);
            return out;
        };
        auto gui_images = [&] {
            std::string out;
            for (const auto& call : ui.gui_draw_list().calls)
                if (!call.image.empty()) out += call.image + " ";
            return out;
        };
        // The world's panels: hit points over the tanks, labels over the supply pads.
        std::vector<std::string> world_canvases;
        for (const zk::Canvas* c : engine.find_objects_of_type<zk::Canvas>())
            if (c->world_space()) world_canvases.push_back(c->game_object().path());
        auto world_calls = [&] {
            int n = 0;
            for (const auto& call : ui.widget_draw_list().calls)
                for (const std::string& c : world_canvases)
                    n += call.source == c || call.source.rfind(c + "/", 0) == 0;
            return n;
        };
        auto drawn = [&](const std::string& path) {
            for (const auto& call : ui.widget_draw_list().calls)
                if (call.source == path) return true;
            return false;
        };
        ASSERT_TRUE(drawn("Canvas/Support"));
        EXPECT_NE(gui_images().find("lock_candidate"), std::string::npos)
            << "brackets over the enemies ahead: " << gui_images();
        const int world_before = world_calls();
        EXPECT_GT(world_before, 0) << "hit-point bars over the tanks";

        engine.input.set_key("Escape", true);
        engine.tick(1.0f / 120);
        engine.input.set_key("Escape", false);
        for (int i = 0; i < 3; ++i)
            engine.tick(1.0f / 120);
        ASSERT_TRUE(engine.find("Canvas/GameMenu")->active_in_hierarchy());
        ASSERT_EQ(engine.time.time_scale, 0);
        EXPECT_TRUE(engine.find("Canvas/UI")->active_in_hierarchy())
            << "the interface stays active (Escape shows it), only undrawn";
        const auto hidden = hud_calls();
        EXPECT_TRUE(hidden.empty()) << hidden.front() << " is drawn under the pause menu";
        EXPECT_EQ(gui_images(), "") << "marks drawn over the pause menu";
        EXPECT_EQ(world_calls(), 0) << "hit-point bars drawn round the pause menu";
        for (size_t i = 0; i < buttons.size(); ++i) {
            zk::GameObject* hit = ui.hit_test(centres[i]);
            const zk::GameObject* menu = engine.find("Canvas/GameMenu");
            EXPECT_TRUE(!hit || hit == menu || hit->transform().is_child_of(menu->transform()))
                << buttons[i] << ": a click there reaches " << hit->path();
        }

        ASSERT_EQ(ui.script_click("Canvas/GameMenu/ContinueButton"), "");
        for (int i = 0; i < 3; ++i)
            engine.tick(1.0f / 120);
        ASSERT_FALSE(engine.find_object_of_type<TankHUD>()->GameMenu->active_in_hierarchy());
        EXPECT_TRUE(drawn("Canvas/Support"));
        EXPECT_NE(gui_images().find("lock_candidate"), std::string::npos);
        EXPECT_EQ(world_calls(), world_before);
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(ui.hit_test(centres[i]), engine.find(buttons[i])) << buttons[i] << " after Continue";
    }
    zk::set_console_log(true);
}

// A target and a hit that the view shows behind the crew panel (at 4:3 the panel sits
// closest to the view's middle, where the lock cone reaches): the bracket round the
// target, its lock label and the damage number lie under the panel, so the panel is
// painted after them and covers them.
TEST(HudLayout, TheHudsPanelsCoverTheMarksOfTheWorldBehindThem) {
    zk::set_console_log(false);
    for (auto [w, h] : std::vector<std::pair<int, int>>{{800, 600}, {1024, 768}}) {
        SCOPED_TRACE(size_name(w, h));
        zk::Screen::set_size(w, h);
        zk::Engine engine(zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true});
        ASSERT_FALSE(engine.load_scene_now("zolvek_duikang"));
        for (int i = 0; i < 30; ++i)
            engine.tick(1.0f / 120);
        WeaponLauncher* gun = nullptr;
        for (WeaponLauncher* l : engine.find_objects_of_type<WeaponLauncher>())
            if (l->Seeker && l->ShowHUD && l->CurrentCamera && !l->TargetTag.empty()) gun = l;
        ASSERT_NE(gun, nullptr) << "the player's gun marks its targets";
        const zk::Rect crew = subtree_rect(*engine.find("Canvas/UI/Crew")->get_component<zk::RectTransform>());
        const zk::Rect crew_from_top{crew.x, h - crew.y - crew.height, crew.width, crew.height};
        // 120 m out along the view's line through the panel's point nearest to where the
        // gun points (the lock cone is round the gun's axis).
        const zk::Vec3 axis =
            gun->CurrentCamera->world_to_screen_point(gun->transform().position() + gun->transform().forward() * 40.0f);
        const zk::Vec2 inside = glm::clamp(zk::Vec2(axis), crew.min() + zk::Vec2(10), crew.max() - zk::Vec2(60, 10));
        const zk::Ray ray = gun->CurrentCamera->screen_point_to_ray(zk::Vec3(inside, 0));
        const zk::Vec3 at = ray.origin + ray.direction * 120.0f;
        zk::GameObject& marked = engine.create_object("Marked");
        marked.tag = gun->TargetTag.front();
        marked.transform().set_position(at);
        gun->target = &marked; // locked: its label shows beside the bracket
        zk::GameObject* hit = engine.spawn_template("DamagePopup");
        ASSERT_NE(hit, nullptr);
        hit->transform().set_position(at);
        hit->get_component<DamagePopup>()->DamageValue = 321;
        engine.tick(1.0f / 120);

        const std::vector<const zk::DrawCall*> order = engine.subsystem<zk::UiSystem>().painting_order();
        size_t first_panel_call = order.size();
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i]->source.rfind("Canvas/UI/Crew", 0) == 0) first_panel_call = std::min(first_panel_call, i);
        ASSERT_LT(first_panel_call, order.size()) << "the crew panel is drawn";
        struct Mark {
            const char* what;
            bool (*is)(const zk::DrawCall&);
        };
        const Mark marks[] = {
            {"bracket", [](const zk::DrawCall& c) { return c.image == "lock_locked"; }},
            {"lock label", [](const zk::DrawCall& c) { return c.text.rfind("Marked ", 0) == 0; }},
            {"damage number", [](const zk::DrawCall& c) { return c.text == "321"; }},
        };
        for (const Mark& m : marks) {
            SCOPED_TRACE(m.what);
            size_t found = order.size();
            for (size_t i = 0; i < order.size(); ++i)
                if (m.is(*order[i])) found = i;
            ASSERT_LT(found, order.size()) << "drawn";
            const zk::DrawCall& c = *order[found];
            EXPECT_TRUE(overlap(c.rect, crew_from_top)) << "it lies behind the crew panel";
            EXPECT_TRUE(c.world_mark);
            EXPECT_LT(found, first_panel_call) << "painted after the panel, over it";
        }
    }
    zk::Screen::set_size(1280, 720);
    zk::set_console_log(true);
}

} // namespace

// The replay viewer's controls on a real recorded battle, driven by keys and the mouse
// as the window feeds them: pause, slow and fast motion, jumps forward and back and a
// click on the time bar, the follow, orbit and free cameras. After each control the
// battle clock, the camera's pose and the battle's state are checked; a jump back plays
// the battle again to the very state it had there. Pictures of the viewer in the
// (offscreen) window show each camera at its moment with the time bar that far along.

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/screen.hpp"
#include "engine/platform/replay_viewer.hpp"
#include "engine/sim/harness.hpp"
#include "engine/sim/replay.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/joystick.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/menus/localization_manager.hpp"
#include "support/run_command.hpp"
#include "support/screenshot_run.hpp"
#include "support/test_files.hpp"
#include "support/ui_rects.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using zk::ReplayViewer;

const std::string kContent = std::string(ZOLVEK_SOURCE_DIR) + "/content";
constexpr double kFrame = 1.0 / 60.0;

/// A versus battle of `seconds` recorded by the game's own binary into `dir` (seed 4,
/// 60 frames a second, the player on the autopilot): the file, or empty with `error` said.
fs::path record_battle(const fs::path& dir, int seconds, std::string& error) {
    std::ofstream(dir / "player.json") << R"({"events": [{"frame": 1, "autopilot": true}]})";
    const fs::path file = dir / "battle.zkreplay";
    const auto r = zk::test::run_command(std::string(ZOLVEK_BINARY) + " sim --content " + kContent +
                                         " --scene zolvek_duikang --seed 4 --seconds " + std::to_string(seconds) +
                                         " --frame-time 0.016666666666666666 --script " +
                                         (dir / "player.json").string() + " --record " + file.string() +
                                         " 2>/dev/null");
    if (r.code == 0) return file;
    error = r.output;
    return {};
}

class Viewer : public ::testing::Test {
protected:
    static inline fs::path dir;
    static inline zk::Replay replay;

    // One battle for every test here: 40 s of the versus battle at 60 frames a second,
    // the player on the autopilot, recorded by the harness in this process (so the
    // playback has the same run-wide values to set back).
    static void SetUpTestSuite() {
        dir = zk::test::fresh_dir("replay-viewer");
        std::ofstream(dir / "player.json") << R"({"events": [{"frame": 1, "autopilot": true}]})";
        zk::SimOptions o;
        o.content_dir = kContent;
        o.scene = "zolvek_duikang";
        o.seed = 7;
        o.seconds = 40;
        o.frame_time = 1.0 / 60.0;
        o.script = (dir / "player.json").string();
        o.record = (dir / "battle.zkreplay").string();
        std::ostringstream out, err;
        ASSERT_EQ(zk::run_sim(o, out, err), 0) << err.str();
        ASSERT_EQ(zk::load_replay(o.record, replay), "");
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    ReplayViewer v{kContent, replay, 1280, 720, false};
    zk::Input keys;

    void SetUp() override { ASSERT_EQ(v.restart(), ""); }

    /// One window frame with `held` down, then one with it released.
    void press(std::initializer_list<const char*> held) {
        for (const char* k : held) keys.set_key(k, true);
        keys.begin_frame();
        v.controls(keys);
        for (const char* k : held) keys.set_key(k, false);
        keys.begin_frame();
        v.controls(keys);
    }
    /// `seconds` of window frames at 60 a second.
    void play(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) v.advance(kFrame);
    }
    std::string hash() { return zk::state_hash(v.engine(), true); }
    zk::GameObject& tank(const char* tag, size_t i = 0) {
        auto all = v.engine().find_all_with_tag(tag);
        EXPECT_GT(all.size(), i) << tag;
        return *all.at(i);
    }
};

float length(zk::Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

TEST_F(Viewer, TimeControlsPauseSlowFastAndJumpAndTheBattleStaysAsRecorded) {
    play(1);
    EXPECT_NEAR(v.battle_time(), 1, kFrame);

    // Faster: two steps up are four times; slower: four steps down from there are a quarter.
    press({"Period"});
    press({"Period"});
    EXPECT_EQ(v.speed(), 4);
    double t = v.battle_time();
    play(1);
    EXPECT_NEAR(v.battle_time() - t, 4, 2 * kFrame);
    for (int i = 0; i < 4; ++i) press({"Comma"});
    EXPECT_EQ(v.speed(), 0.25);
    t = v.battle_time();
    play(2);
    EXPECT_NEAR(v.battle_time() - t, 0.5, 2 * kFrame);
    press({"Alpha1"});
    EXPECT_EQ(v.speed(), 1);

    // Paused, nothing moves; playing again goes on from there.
    press({"Space"});
    ASSERT_TRUE(v.paused);
    t = v.battle_time();
    const std::string still = hash();
    play(2);
    EXPECT_EQ(v.battle_time(), t);
    EXPECT_EQ(hash(), still);
    press({"Space"});
    play(0.5);
    EXPECT_NEAR(v.battle_time() - t, 0.5, 2 * kFrame);

    // Ten seconds on, ten more, then back: the battle is played again from its start to
    // the same frame and the same state.
    t = v.battle_time();
    press({"RightArrow"});
    EXPECT_NEAR(v.battle_time(), t + 10, 2 * kFrame);
    const double at = v.battle_time();
    const size_t frame = v.player().frame();
    const std::string there = hash();
    press({"RightArrow"});
    EXPECT_NEAR(v.battle_time(), at + 10, 2 * kFrame);
    press({"LeftArrow"});
    EXPECT_NEAR(v.battle_time(), at, 2 * kFrame);
    EXPECT_EQ(v.player().frame(), frame);
    EXPECT_EQ(hash(), there);

    // A click along the time bar jumps there (the pointer counts from the bottom left).
    // The bar spans the window, also when the battle keeps another screen size.
    struct Click {
        int width, height;
        float along;
    };
    for (const Click& c : {Click{1280, 720, 0.75f}, Click{800, 600, 0.3f}, Click{1600, 600, 0.9f}}) {
        v.set_window_size(c.width, c.height);
        keys.set_mouse_position({20 + c.along * static_cast<float>(c.width - 40), 22});
        press({"Mouse0"});
        EXPECT_NEAR(v.battle_time(), c.along * replay.seconds, 2 * kFrame) << c.width << "x" << c.height;
        EXPECT_EQ(zk::Screen::width(), 1280) << "the battle's own screen size";
    }
    v.set_window_size(1280, 720);
    // A click above the bar is no jump.
    keys.set_mouse_position({640, 300});
    t = v.battle_time();
    press({"Mouse0"});
    EXPECT_EQ(v.battle_time(), t);

    press({"Home"});
    EXPECT_EQ(v.battle_time(), 0);
    EXPECT_EQ(v.player().frame(), 0u);
    press({"End"});
    EXPECT_TRUE(v.player().done());
    EXPECT_TRUE(v.player().matches()) << v.player().final_hash() << " vs recorded " << replay.final_hash;
    EXPECT_EQ(v.advance(kFrame), 0) << "nothing left to play";
}

TEST_F(Viewer, CamerasFollowThePlayerOrbitAnyTankAndFlyFree) {
    play(3);
    EXPECT_FALSE(v.view()) << "the battle's own camera first";
    const std::string before = hash();

    // Follow: twelve metres behind the player's tank and five up, looking at it.
    press({"C"});
    ASSERT_EQ(v.mode, ReplayViewer::kCameraFollow);
    zk::GameObject& player = tank("Player");
    EXPECT_EQ(v.target_name(), player.name);
    auto pose = v.view();
    ASSERT_TRUE(pose);
    zk::Vec3 to = player.transform().position() + zk::Vec3(0, 1.5f, 0) - pose->position;
    EXPECT_NEAR(length(to), 13, 0.5);
    EXPECT_GT(zk::dot(pose->rotation * zk::Vec3(0, 0, 1), to / length(to)), 0.999f);

    // Tab: orbit the next tank (the first ally) at the orbit distance.
    press({"Tab"});
    ASSERT_EQ(v.mode, ReplayViewer::kCameraOrbit);
    zk::GameObject& ally = tank("Ally");
    EXPECT_EQ(v.target_name(), ally.name);
    const zk::Vec3 centre = ally.transform().position() + zk::Vec3(0, 1.5f, 0);
    pose = v.view();
    ASSERT_TRUE(pose);
    EXPECT_NEAR(length(centre - pose->position), 16, 0.01);
    // Dragging with the right button turns round it; the wheel comes closer.
    const zk::Vec3 eye = pose->position;
    keys.set_axis("Mouse X", 10);
    press({"Mouse1"});
    pose = v.view();
    EXPECT_GT(length(pose->position - eye), 3) << "turned round the tank";
    EXPECT_NEAR(length(centre - pose->position), 16, 0.01);
    keys.set_axis("Mouse ScrollWheel", 0.5f);
    press({});
    pose = v.view();
    EXPECT_NEAR(length(centre - pose->position), 12, 0.01);
    // Tab goes on through the tanks, the enemies too, and back round.
    const size_t tanks = v.engine().find_all_with_tag("Player").size() + v.engine().find_all_with_tag("Ally").size() +
                         v.engine().find_all_with_tag("Enemy").size();
    ASSERT_GE(tanks, 3u);
    for (size_t i = 1; i < tanks; ++i) press({"Tab"});
    EXPECT_EQ(v.target_name(), player.name);

    // Free: starts where the orbit looked from; W flies along the view.
    press({"C"});
    ASSERT_EQ(v.mode, ReplayViewer::kCameraFree);
    const zk::Vec3 start = v.view()->position;
    keys.set_key("W", true);
    for (int i = 0; i < 30; ++i) {
        keys.begin_frame();
        v.controls(keys);
    }
    keys.set_key("W", false);
    pose = v.view();
    EXPECT_NEAR(length(pose->position - start), 7.5, 0.01);
    EXPECT_GT(zk::dot(pose->rotation * zk::Vec3(0, 0, 1), (pose->position - start) / 7.5f), 0.999f);
    press({"C"});
    EXPECT_FALSE(v.view());

    // Looking round is the viewer's own: the battle is where it was.
    EXPECT_EQ(hash(), before);
}

// The follow and orbit cameras stop in front of a house instead of looking through it:
// the player's tank stands three metres out from a house of the versus map, facing away,
// so the place behind it lies inside and past the house.
TEST_F(Viewer, TheFollowAndOrbitCamerasStopInFrontOfAHouse) {
    play(1);
    zk::GameObject* house = v.engine().find("Map/Cover/House0");
    ASSERT_NE(house, nullptr);
    zk::GameObject& player = tank("Player");
    const zk::Quat away = house->transform().rotation() * zk::euler(zk::Vec3(0, 180, 0));
    player.transform().set_position_and_rotation(house->transform().transform_point({0, 0, -7}), away);
    const zk::Vec3 at = player.transform().position() + zk::Vec3(0, 1.5f, 0);
    auto& physics = v.engine().subsystem<zk::PhysicsWorld>();
    // Whether anything standing (no moving body) lies between the look point and the eye.
    auto blocked = [&](const zk::Vec3& eye) {
        const zk::Vec3 way = eye - at;
        for (const zk::RaycastHit& hit :
             physics.raycast_all(at, way / length(way), length(way), zk::kAllLayers, zk::QueryTriggers::Ignore))
            if (!hit.rigidbody) return true;
        return false;
    };
    struct Case {
        const char* camera;
        int mode;
        float full; // metres from the look point with nothing in the way
    };
    for (const Case& c : {Case{"follow", ReplayViewer::kCameraFollow, 13}, Case{"orbit", ReplayViewer::kCameraOrbit, 16}}) {
        SCOPED_TRACE(c.camera);
        v.mode = c.mode;
        v.tank = 0; // the player's tank
        v.yaw = glm::degrees(std::atan2((away * zk::Vec3(0, 0, 1)).x, (away * zk::Vec3(0, 0, 1)).z));
        v.pitch = 20;
        v.distance = 16;
        // Without the house in the way the eye would stand inside or behind it.
        const zk::Vec3 back = player.transform().forward();
        const zk::Vec3 wanted = c.mode == ReplayViewer::kCameraFollow
                                    ? at - zk::Vec3(back.x, 0, back.z) * 12.0f + zk::Vec3(0, 5, 0)
                                    : at - zk::euler(zk::Vec3(v.pitch, v.yaw, 0)) * zk::Vec3(0, 0, 16);
        ASSERT_NEAR(length(wanted - at), c.full, 0.1f);
        ASSERT_TRUE(blocked(wanted)) << "the house stands between the tank and the place behind it";
        const auto pose = v.view();
        ASSERT_TRUE(pose);
        EXPECT_FALSE(blocked(pose->position)) << "the eye stands in front of the house";
        const float d = length(pose->position - at);
        EXPECT_GT(d, 1.5f);
        EXPECT_LT(d, 4.0f) << "stopped at the front wall, about three metres back";
        // Still looking at the tank, from the same side as wanted.
        EXPECT_GT(zk::dot(pose->rotation * zk::Vec3(0, 0, 1), (at - pose->position) / d), 0.999f);
    }
}

/// The text the status panel's Escape line is drawn with this frame ("" when not drawn).
std::string escape_line(zk::Engine& engine) {
    for (const zk::DrawCall& c : engine.subsystem<zk::UiSystem>().widget_draw_list().calls)
        if (c.source == "Canvas/UI/Status/Hint" && c.kind == zk::DrawKind::Text) return c.text;
    return "";
}

// Escape leaves the viewer (the battle never sees it): the status panel's line says so
// there, and still "pause" in the battle itself. Only the picture changes: the Text
// keeps the battle's words (the replayed battle's state stays as recorded, which the
// time-controls test checks to the end), also after a jump back starts the battle again.
TEST_F(Viewer, TheStatusPanelSaysWhatEscapeDoesInTheViewerAndPauseInTheBattle) {
    const LocalizationManager* lomg = LocalizationManager::GetSingleton();
    const std::string pause = *lomg->GetTextUI("HUD_PauseHint"), leave = *lomg->GetTextUI("HUD_ReplayHint");
    ASSERT_NE(pause, leave);
    play(0.5);
    EXPECT_EQ(escape_line(v.engine()), leave);
    EXPECT_EQ(v.engine().find("Canvas/UI/Status/Hint")->get_component<zk::Text>()->text, pause);
    v.jump_to(0.1);
    play(0.2);
    EXPECT_EQ(escape_line(v.engine()), leave) << "after the battle started again";

    zk::Engine battle(zk::EngineConfig{kContent, 7, true});
    ASSERT_FALSE(battle.load_scene_now("zolvek_duikang"));
    for (int i = 0; i < 3; ++i)
        battle.tick(kFrame);
    EXPECT_EQ(escape_line(battle), pause);
}

// The keys panel in the battle camera's view keeps clear of the battle's interface on
// every window shape from 4:3 to 21:9: of every panel of the HUD (the children of its
// canvas and of its interface layer, each the box round what it and everything under it
// draw, the radar's frame among them) and of the viewer's own time bar and lines; it
// stays on the screen, and stays put from frame to frame.
TEST_F(Viewer, TheKeysPanelKeepsClearOfTheBattlesInterfaceOnEveryWindowSize) {
    const std::vector<std::pair<int, int>> sizes = {{800, 600},   {1024, 768},  {1280, 720}, {1280, 800},
                                                    {1920, 1080}, {2340, 1080}, {2560, 1080}};
    zk::Engine& e = v.engine();
    auto crosses = [](const zk::Rect& a, const zk::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        zk::Screen::set_size(w, h);
        v.set_window_size(w, h);
        play(0.25);
        const zk::KeysPanelPlace place = v.keys_panel(zk::interface_rects(e.subsystem<zk::UiSystem>()));
        const zk::Rect k = place.rect;
        EXPECT_GE(place.font, 10);
        EXPECT_GE(k.x, 0);
        EXPECT_GE(k.y, 0);
        EXPECT_LE(k.x + k.width, w);
        EXPECT_LE(k.y + k.height, h - 100) << "over the time bar, its line and the status line";
        std::vector<std::string> parts;
        for (zk::Transform* child : e.find("Canvas")->transform().children()) {
            if (child->game_object().name != "UI") parts.push_back(child->game_object().path());
            else
                for (zk::Transform* part : child->children()) parts.push_back(part->game_object().path());
        }
        int checked = 0;
        for (const std::string& part : parts) {
            // What the panel draws, seen (not an empty text, not a clear image).
            zk::Rect box;
            bool drawn = false;
            for (const zk::DrawCall& c : e.subsystem<zk::UiSystem>().widget_draw_list().calls)
                if ((c.source == part || c.source.rfind(part + "/", 0) == 0) && c.color.a > 0.05f &&
                    !(c.kind == zk::DrawKind::Text && c.text.empty())) {
                    box = drawn ? zk_test::unite(box, c.rect) : c.rect;
                    drawn = true;
                }
            if (!drawn) continue;
            ++checked;
            EXPECT_FALSE(crosses(k, box)) << part << " at " << box.x << "," << box.y << " " << box.width << "x"
                                          << box.height << "; keys at " << k.x << "," << k.y << " " << k.width << "x"
                                          << k.height;
        }
        EXPECT_GT(checked, 8) << "the HUD's panels were there to keep clear of";
        play(0.1);
        EXPECT_EQ(v.keys_panel(zk::interface_rects(e.subsystem<zk::UiSystem>())).rect, k) << "it stays put";
    }
    zk::Screen::set_size(1280, 720);
}

TEST(ViewerPictures, EachCameraShowsItsOwnViewAndTheTimeBarStandsAtTheMoment) {
    // A 30 s battle recorded by the game, watched 20 s in with each camera; the follow
    // picture is also taken paused at a quarter speed (the line above the bar says so).
    const fs::path dir = zk::test::fresh_dir("replay-viewer-pictures");
    std::string error;
    const fs::path file = record_battle(dir, 30, error);
    ASSERT_TRUE(error.empty()) << error;
    struct Shot {
        const char* name;
        const char* options;
    };
    const Shot shots[] = {
        {"viewer_battle", "--replay-camera battle"},
        {"viewer_follow", "--replay-camera follow --replay-paused --replay-speed 0.25"},
        {"viewer_orbit", "--replay-camera orbit"},
        {"viewer_free", "--replay-camera free"},
    };
    std::vector<zk_test::Screenshot> pictures;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        pictures.push_back(zk_test::run_screenshot(
            shot.name, "--replay " + file.string() + " --replay-at 20 --frames 30 " + shot.options, "{\"events\": []}"));
        const zk_test::Screenshot& p = pictures.back();
        ASSERT_FALSE(p.empty()) << p.log;
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.occurrences("replay time 0:20"), 1) << p.log;
        // The bar's filled part (orange) runs two thirds along: 20 of 30 s.
        auto orange = [](unsigned char r, unsigned char g, unsigned char b) {
            return r > 200 && g > 140 && g < 200 && b < 100;
        };
        const int bar_y = p.height - 26, filled_to = 20 + (1280 - 40) * 2 / 3;
        EXPECT_GT(p.count(24, bar_y, filled_to - 40, 8, orange), (filled_to - 40) * 8 * 9 / 10);
        EXPECT_EQ(p.count(filled_to + 12, bar_y, 1280 - 20 - filled_to - 24, 8, orange), 0);
        // The battle's interface belongs to the battle camera's view: the HUD's hit-point
        // bar (green, in the status panel at the top left) shows in that picture only.
        const int hp_bar = p.count(160, 50, 140, 16, [](unsigned char r, unsigned char g, unsigned char b) {
            return g > 180 && r < 150 && b < 150;
        });
        if (std::string(shot.name) == "viewer_battle") EXPECT_GT(hp_bar, 400);
        else EXPECT_EQ(hp_bar, 0);
    }
    // Four views of one moment: no two pictures alike.
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t k = i + 1; k < pictures.size(); ++k)
            EXPECT_GT(pictures[i].difference(pictures[k]), 4.0) << shots[i].name << " and " << shots[k].name;
    fs::remove_all(dir);
}

/// The mean colour of `p` over a rectangle (pixels from the top left; fractions count in part).
std::array<double, 3> mean_colour(const zk_test::Screenshot& p, double x0, double y0, double x1, double y1) {
    std::array<double, 3> sum{0, 0, 0};
    double weight = 0;
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(p.height, static_cast<int>(std::ceil(y1))); ++y)
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(p.width, static_cast<int>(std::ceil(x1))); ++x) {
            const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) *
                             (std::min<double>(y + 1, y1) - std::max<double>(y, y0));
            const unsigned char* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            for (int k = 0; k < 3; ++k) sum[k] += w * c[k];
            weight += w;
        }
    for (double& v : sum) v /= std::max(weight, 1e-9);
    return sum;
}

// A battle recorded at 1280x720 watched in windows of other shapes: the whole battle
// picture, scene and HUD, is there scaled to fit with black bars where the shapes differ,
// and the viewer's own time bar runs along the window's bottom at the window's width.
TEST(ViewerPictures, AReplayWatchedInAWindowOfAnotherSizeShowsTheWholeBattleScaledToFit) {
    const fs::path dir = zk::test::fresh_dir("replay-viewer-sizes");
    std::string error;
    const fs::path file = record_battle(dir, 12, error);
    ASSERT_TRUE(error.empty()) << error;
    zk::Replay recorded;
    ASSERT_EQ(zk::load_replay(file, recorded), "");
    ASSERT_EQ(recorded.screen_width, 1280);
    ASSERT_EQ(recorded.screen_height, 720);
    const std::string watch = "--replay " + file.string() + " --replay-at 10 --frames 30";
    const zk_test::Screenshot full = zk_test::run_screenshot("viewer_recorded_size", watch, "{\"events\": []}");
    ASSERT_FALSE(full.empty()) << full.log;
    ASSERT_EQ(full.width, 1280);

    // HUD panels in the recorded picture (pixels at 1280x720): the status panel at the
    // top left, the radar at the top right, the ammunition panel at the bottom right.
    struct Panel {
        const char* name;
        zk::Rect at;
    };
    const Panel panels[] = {{"status", {16, 16, 300, 150}}, {"radar", {1076, 16, 192, 212}},
                            {"ammunition", {820, 540, 210, 96}}};
    struct Window {
        int width, height;
        zk::Rect picture; // where the battle's picture lies, whole pixels
    };
    const Window windows[] = {{800, 600, {0, 75, 800, 450}}, {1600, 600, {266, 0, 1067, 600}}};
    auto black = [](unsigned char r, unsigned char g, unsigned char b) { return r < 6 && g < 6 && b < 6; };
    for (const Window& w : windows) {
        const std::string name = "viewer_" + std::to_string(w.width) + "x" + std::to_string(w.height);
        SCOPED_TRACE(name);
        const zk_test::Screenshot p = zk_test::run_screenshot(
            name, watch + " --width " + std::to_string(w.width) + " --height " + std::to_string(w.height),
            "{\"events\": []}");
        ASSERT_FALSE(p.empty()) << p.log;
        ASSERT_EQ(p.width, w.width);
        ASSERT_EQ(p.height, w.height);
        const double scale = w.picture.width / 1280.0;
        EXPECT_NEAR(w.picture.height / 720.0, scale, 0.002) << "the picture keeps its shape";
        // Each panel shows whole where the scaled picture puts it: block by block its
        // colours are the recorded-size picture's, averaged down.
        for (const Panel& panel : panels) {
            SCOPED_TRACE(panel.name);
            const zk::Rect& a = panel.at;
            EXPECT_LE(w.picture.x + (a.x + a.width) * scale, w.width);
            EXPECT_LE(w.picture.y + (a.y + a.height) * scale, w.height);
            constexpr double kBlock = 12; // recorded pixels
            double difference = 0;
            int blocks = 0;
            for (double y = a.y; y + kBlock <= a.y + a.height; y += kBlock)
                for (double x = a.x; x + kBlock <= a.x + a.width; x += kBlock) {
                    const auto want = mean_colour(full, x, y, x + kBlock, y + kBlock);
                    const auto got = mean_colour(p, w.picture.x + x * scale, w.picture.y + y * scale,
                                                 w.picture.x + (x + kBlock) * scale, w.picture.y + (y + kBlock) * scale);
                    for (int k = 0; k < 3; ++k) difference += std::abs(want[k] - got[k]) / 3;
                    ++blocks;
                }
            EXPECT_LT(difference / blocks, 4.0) << "mean difference per channel of " << blocks << " blocks";
        }
        // The bars round the picture show nothing of the battle: black, or the viewer's
        // keys panel (dark grey, light grey text) where it lies over them. In a wide window
        // the keys go into a bar, off the battle's picture.
        auto grey = [](unsigned char r, unsigned char g, unsigned char b) {
            return std::max({r, g, b}) - std::min({r, g, b}) < 24;
        };
        auto light = [](unsigned char r, unsigned char g, unsigned char b) { return r > 200 && g > 200 && b > 200; };
        const int bar_h = static_cast<int>(w.picture.y), bar_w = static_cast<int>(w.picture.x);
        const int right = static_cast<int>(w.picture.x + w.picture.width), above_lines = w.height - 100;
        const std::vector<zk::Rect> bars =
            bar_h > 0 ? std::vector<zk::Rect>{{0, 0, static_cast<float>(w.width), static_cast<float>(bar_h)}}
                      : std::vector<zk::Rect>{{0, 0, static_cast<float>(bar_w), static_cast<float>(above_lines)},
                                              {static_cast<float>(right), 0, static_cast<float>(w.width - right),
                                               static_cast<float>(above_lines)}};
        int keys_in_bars = 0;
        for (const zk::Rect& bar : bars) {
            const int x = static_cast<int>(bar.x), y = static_cast<int>(bar.y), bw = static_cast<int>(bar.width),
                      bh = static_cast<int>(bar.height);
            EXPECT_GT(p.count(x, y, bw, bh, grey), bw * bh * 99 / 100) << "the bar at x " << x;
            keys_in_bars += p.count(x, y, bw, bh, light);
        }
        if (bar_h > 0) {
            EXPECT_LT(p.count(0, bar_h, w.width, 20, black), w.width * 20 / 10) << "the picture under the bar";
        }
        if (bar_w > 0) {
            EXPECT_LT(p.count(bar_w, 0, 20, above_lines, black), 20 * above_lines / 10) << "the picture beside the bar";
            EXPECT_GT(keys_in_bars, 500) << "the keys' text in a bar";
        }
        // The viewer's time bar along the window's bottom, filled as far as 10.25 of 12 s
        // (30 frames of 1/120 s played after the jump to 10 s).
        auto orange = [](unsigned char r, unsigned char g, unsigned char b) {
            return r > 200 && g > 140 && g < 200 && b < 100;
        };
        const int bar_y = w.height - 26, filled_to = 20 + (w.width - 40) * 41 / 48;
        EXPECT_GT(p.count(24, bar_y, filled_to - 40, 8, orange), (filled_to - 40) * 8 * 9 / 10);
        EXPECT_EQ(p.count(filled_to + 12, bar_y, w.width - 20 - filled_to - 24, 8, orange), 0);
    }
    fs::remove_all(dir);
}

} // namespace

// The menu and showcase cameras: the pinch zoom's steps and limits, the pitch limit
// every orbit shares, the wheel zoom, the drag orbit and the turning model; then the
// cameras as the shipped scenes place them (the menu, the garage, the loading screens).

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/cameras/menu_cameras.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {
constexpr float kDt = 1.0f / 120.0f;

std::vector<Touch> two_fingers(float spread, TouchPhase phase = TouchPhase::Moved) {
    return {Touch{0, {500 - spread / 2, 300}, {0, 0}, phase}, Touch{1, {500 + spread / 2, 300}, {0, 0}, phase}};
}
} // namespace

TEST(CameraMenu, SpreadingStepsDownToTheNearestZoomAndPinchingOnlyBackToFive) {
    Engine engine{EngineConfig{}};
    auto& target = engine.create_object("Tank");
    auto& cam = engine.create_object("Cam").add_component<CameraMenu>();
    cam.target = &target.transform();
    engine.tick(kDt);
    ASSERT_FLOAT_EQ(cam.distance, 10);
    float spread = 100;
    for (int i = 0; i < 30; ++i) {
        engine.input.set_touches(two_fingers(spread += 10));
        engine.tick(kDt);
    }
    EXPECT_FLOAT_EQ(cam.distance, 1) << "0.5 a frame down to maxdistance";
    for (int i = 0; i < 30; ++i) {
        engine.input.set_touches(two_fingers(spread -= 10));
        engine.tick(kDt);
    }
    EXPECT_FLOAT_EQ(cam.distance, 5) << "pinching in stops at mindistance, never back to 10";
    EXPECT_NEAR(distance(cam.transform().position(), target.transform().position()), 5, 1e-3f);
}

TEST(MenuCameras, PitchIsHeldAt80AndYawIsNeverWrapped) {
    Engine engine{EngineConfig{}};
    auto& target = engine.create_object("Tank");
    auto& a = engine.create_object("A").add_component<CameraMenu>();
    auto& b = engine.create_object("B").add_component<cameraaround>();
    auto& c = engine.create_object("C").add_component<MouseOrbit2>();
    a.target = b.target = c.target = &target.transform();
    engine.tick(kDt);
    a.y = b.y = c.y = 85;
    a.x = b.x = c.x = 400;
    engine.tick(kDt);
    for (float y : {a.y, b.y, c.y}) EXPECT_FLOAT_EQ(y, 80);
    for (float x : {a.x, b.x, c.x}) EXPECT_FLOAT_EQ(x, 400);
}

TEST(CameraAround, TheWheelZoomsByItsShareOfTheDistanceAndADragOrbits) {
    Engine engine{EngineConfig{}};
    auto& target = engine.create_object("Tank");
    auto& cam = engine.create_object("Cam").add_component<cameraaround>();
    cam.target = &target.transform();
    engine.tick(kDt);
    engine.input.set_axis("Mouse ScrollWheel", 0.1f);
    engine.tick(kDt);
    EXPECT_NEAR(cam.distance, 5.4f, 1e-5f);
    for (int i = 0; i < 20; ++i) {
        engine.input.set_axis("Mouse ScrollWheel", 0.5f);
        engine.tick(kDt);
    }
    EXPECT_FLOAT_EQ(cam.distance, 5) << "held within [5, 20]";
    // Without the button, mouse movement does nothing; with it, the camera orbits.
    const float x0 = cam.x;
    engine.input.set_axis("Mouse X", 1);
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(cam.x, x0);
    // The way to the press point, in the press's own frame, is no drag.
    engine.input.set_mouse_button(0, true);
    engine.input.set_axis("Mouse X", 1);
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(cam.x, x0);
    engine.input.set_axis("Mouse X", 1);
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(cam.x, x0 + 250 * 0.02f);
    // Looking at the target from `distance` behind it, raised by targetHeight.
    const Vec3 aim = target.transform().position() + Vec3(0, cam.targetHeight, 0);
    EXPECT_NEAR(distance(cam.transform().position(), aim), cam.distance, 1e-3f);
}

TEST(Rotateobject, TurnsBySpeedEverySecondAboutItsVerticalAxis) {
    Engine engine{EngineConfig{}};
    auto& model = engine.create_object("Model").add_component<Rotateobject>();
    model.speed = 30;
    engine.tick(kDt);
    const float start = model.transform().euler_angles().y;
    for (int i = 0; i < 120; ++i) engine.tick(kDt);
    EXPECT_NEAR(std::fmod(model.transform().euler_angles().y - start + 360, 360), 30, 0.6f);
}

namespace {

/// A shipped scene in a new run, with the named object's components at hand.
struct Scene {
    std::unique_ptr<Engine> engine;
    explicit Scene(const std::string& name) {
        set_console_log(false);
        engine = std::make_unique<Engine>(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
        auto error = engine->load_scene_now(name);
        EXPECT_FALSE(error) << error->text();
        // The pointer over the shown tank, clear of the buttons.
        engine->input.set_mouse_position(Vec2(640, 420));
        tick(3);
    }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->tick(kDt);
    }
    Transform& camera() { return engine->find("Main Camera")->transform(); }
    Vec3 orbit_point() { return engine->find("OrbitPoint")->transform().position(); }
};

std::vector<Touch> fingers(float spread, TouchPhase phase) {
    std::vector<Touch> t = two_fingers(spread, phase);
    for (Touch& f : t) f.from_mouse = false;
    return t;
}

} // namespace

// The main menu and the garage: one camera that the mouse (drag, wheel) and fingers (one
// to orbit, two to pinch) both drive, each taking over where the other left the view.
TEST(ShowcaseCamera, MouseAndFingersBothOrbitTheShownTankInTheMenuAndTheGarage) {
    struct Case {
        const char* scene;
        float nearest, farthest;
        const char* button;
    };
    for (const Case& c : {Case{"zolvek_menu", 7, 20, "Canvas/Battles"}, Case{"zolvek_garage", 8, 20, "Canvas/BackButton"}}) {
        SCOPED_TRACE(c.scene);
        Scene s(c.scene);
        auto* show = s.engine->find("Main Camera")->get_component<ShowcaseCamera>();
        auto* around = s.engine->find("Main Camera")->get_component<cameraaround>();
        auto* touch = s.engine->find("Main Camera")->get_component<CameraMenu>();
        ASSERT_TRUE(show && around && touch);
        EXPECT_FALSE(show->touch);
        EXPECT_TRUE(around->enabled());
        EXPECT_FALSE(touch->enabled()) << "the left button alone is also a finger: only one orbit may answer it";

        const float d0 = around->distance;
        s.engine->input.set_axis("Mouse ScrollWheel", 0.1f);
        s.tick();
        EXPECT_NEAR(around->distance, d0 * 0.9f, 1e-4f);
        // A drag: the left button held (the window also makes it a finger) turns the view once.
        const float x0 = around->x;
        s.engine->input.set_mouse_button(0, true);
        s.engine->input.set_axis("Mouse X", 40); // the way to the press point
        s.tick();
        EXPECT_FLOAT_EQ(around->x, x0);
        s.engine->input.set_axis("Mouse X", 1);
        s.engine->input.set_touches({Touch{0, {640, 420}, {10, 0}, TouchPhase::Moved, true}});
        s.tick();
        EXPECT_FLOAT_EQ(around->x, x0 + 250 * 0.02f);
        s.engine->input.set_mouse_button(0, false);
        s.engine->input.set_touches({});
        s.tick();
        // A press on a button is the button's: dragging from there leaves the view alone.
        const zk::GameObject* button = s.engine->find(c.button);
        ASSERT_NE(button, nullptr);
        const Rect r = button->get_component<RectTransform>()->screen_rect();
        s.engine->input.set_mouse_position(r.center());
        s.tick();
        s.engine->input.set_mouse_button(0, true);
        s.tick();
        s.engine->input.set_axis("Mouse X", 3);
        s.tick();
        EXPECT_FLOAT_EQ(around->x, x0 + 250 * 0.02f);
        // Let go off the button, so it is no click either.
        s.engine->input.set_mouse_position(Vec2(640, 420));
        s.engine->input.set_mouse_button(0, false);
        s.tick();
        EXPECT_EQ(s.engine->scene_name(), c.scene);
        const Vec3 seen = s.camera().position();

        // Two fingers land: the touch orbit takes the view as it is.
        s.engine->input.set_touches(fingers(100, TouchPhase::Began));
        s.tick(2);
        EXPECT_TRUE(show->touch);
        EXPECT_FALSE(around->enabled());
        EXPECT_TRUE(touch->enabled());
        EXPECT_NEAR(distance(s.camera().position(), seen), 0, 1e-3f) << "no jump at the hand-over";
        float spread = 100;
        for (int i = 0; i < 40; ++i) {
            s.engine->input.set_touches(fingers(spread += 10, TouchPhase::Moved));
            s.tick();
        }
        // Spreading comes nearer in steps of 0.5 until past the nearest zoom.
        EXPECT_LE(touch->distance, c.nearest);
        EXPECT_GT(touch->distance, c.nearest - 0.5f);
        for (int i = 0; i < 40; ++i) {
            s.engine->input.set_touches(fingers(spread -= 10, TouchPhase::Moved));
            s.tick();
        }
        // Pinching goes back out, up to the farthest.
        EXPECT_GE(touch->distance, c.farthest);
        EXPECT_LT(touch->distance, c.farthest + 0.5f);
        EXPECT_NEAR(distance(s.camera().position(), s.orbit_point()), touch->distance, 1e-3f);
        // One finger orbits.
        const float x1 = touch->x;
        s.engine->input.set_touches({Touch{0, {600, 300}, {10, 0}, TouchPhase::Moved}});
        s.engine->input.set_axis("Mouse X", 1);
        s.tick();
        EXPECT_FLOAT_EQ(touch->x, x1 + 250 * 0.02f);
        s.engine->input.set_touches({});
        s.tick();

        // The wheel hands the view back to the mouse orbit, from where the fingers left it
        // (the distance held in the mouse orbit's range).
        const Vec3 left = s.camera().position();
        const Vec3 aim = normalize(s.orbit_point() - left);
        s.engine->input.set_axis("Mouse ScrollWheel", 0.0001f);
        s.tick();
        EXPECT_FALSE(show->touch);
        EXPECT_TRUE(around->enabled());
        EXPECT_FLOAT_EQ(around->distance, c.farthest);
        EXPECT_NEAR(dot(normalize(s.orbit_point() - s.camera().position()), aim), 1, 1e-5f) << "the same view direction";
    }
}

// The loading screens: the view follows every mouse movement around the shown tank.
TEST(MouseOrbit2, TheLoadingScreensTurnTheirViewWithEveryMouseMovement) {
    for (const char* scene : {"loadwave_juqing", "loadwave_duikang", "loadwave_duikang2"}) {
        SCOPED_TRACE(scene);
        Scene s(scene);
        auto* orbit = s.engine->find("Main Camera")->get_component<MouseOrbit2>();
        ASSERT_NE(orbit, nullptr);
        const float x0 = orbit->x, y0 = orbit->y;
        s.engine->input.set_axis("Mouse X", 2);
        s.engine->input.set_axis("Mouse Y", 1);
        s.tick();
        EXPECT_FLOAT_EQ(orbit->x, x0 + 2 * 250 * 0.02f) << "no button needed";
        EXPECT_FLOAT_EQ(orbit->y, y0 - 120 * 0.02f);
        const Vec3 to_tank = s.orbit_point() - s.camera().position();
        EXPECT_NEAR(length(to_tank), orbit->distance, 1e-3f);
        EXPECT_NEAR(dot(normalize(to_tank), s.camera().forward()), 1, 1e-4f) << "looking at the tank";
    }
}

namespace {
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
} // namespace

// The main menu at 4:3, 16:9 and 21:9: the turning tank stays clear of the button columns
// at its sides (at 4:3 it reached behind the left one), and no two buttons or panels of the
// menu overlap (at 21:9 the bottom row lay over the left column's last button).
TEST(ShowcaseCamera, TheMenuFramesTheTankClearOfTheButtonsAtEveryScreenShape) {
    const int w0 = Screen::width(), h0 = Screen::height();
    const char* columns[] = {"ProfileCanvas/Totals",       "ProfileCanvas/TotalsButton", "ProfileCanvas/RecordsButton",
                             "ProfileCanvas/GarageButton", "ProfileCanvas/LotteryButton", "DeviceCanvas/DeviceButton",
                             "DeviceCanvas/GalleryButton", "DeviceCanvas/ReplaysButton"};
    const char* row[] = {"Canvas/StartButton", "Canvas/Battles", "Canvas/MapsButton", "Canvas/SettingsButton",
                         "Canvas/QuitButton"};
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 720}, std::pair{2560, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Screen::set_size(w, h);
        Scene s("zolvek_menu");
        const Camera* cam = s.engine->find("Main Camera")->get_component<Camera>();
        ASSERT_NE(cam, nullptr);
        std::vector<std::pair<std::string, Rect>> widgets;
        for (const char* path : columns) widgets.push_back({path, s.engine->find(path)->get_component<RectTransform>()->screen_rect()});
        for (const char* path : row) widgets.push_back({path, s.engine->find(path)->get_component<RectTransform>()->screen_rect()});
        for (size_t i = 0; i < widgets.size(); ++i)
            for (size_t j = i + 1; j < widgets.size(); ++j)
                EXPECT_FALSE(overlap(widgets[i].second, widgets[j].second)) << widgets[i].first << " and " << widgets[j].first;
        // Every quarter turn of the turntable and between: the tank's box on the screen.
        GameObject* showcase = s.engine->find("Showcase");
        for (int angle = 0; angle < 360; angle += 30) {
            SCOPED_TRACE(angle);
            showcase->transform().set_rotation(euler(0, static_cast<float>(angle), 0));
            s.tick();
            Vec2 lo(1e9f), hi(-1e9f);
            for (const MeshFilter* f : s.engine->find("Showcase/Tank")->get_components_in_children<MeshFilter>()) {
                const auto mesh = f->shared_mesh();
                if (!mesh) continue;
                const Vec3 a = mesh->bounds_min(), b = mesh->bounds_max();
                for (int k = 0; k < 8; ++k) {
                    const Vec3 corner(k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z);
                    const Vec3 p = cam->world_to_screen_point(Vec3(f->transform().local_to_world() * Vec4(corner, 1)));
                    lo = glm::min(lo, Vec2(p)), hi = glm::max(hi, Vec2(p));
                }
            }
            ASSERT_LT(lo.x, hi.x);
            const Rect tank{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
            EXPECT_GT(tank.width, 0.25f * static_cast<float>(h)) << "still a tank to look at";
            for (const auto& [path, r] : widgets) EXPECT_FALSE(overlap(tank, r)) << "the tank reaches behind " << path;
        }
    }
    Screen::set_size(w0, h0);
}

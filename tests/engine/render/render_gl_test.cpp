// Real OpenGL through SDL (the offscreen driver when there is no display).

#include "engine/core/engine.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image_effects.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/screen.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

// Draws a small scene into a hidden window and reads its pixels back. The window supplies the
// OpenGL context, so it is opened before the engine and closed after it. The engine's objects own
// the camera and the quad; the fixture only borrows them.
class GlScene : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions o;
        o.width = 160;
        o.height = 120;
        o.hidden = true;
        std::string error;
        window = Window::open(o, error);
        ASSERT_TRUE(window) << error;
        engine = std::make_unique<Engine>(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, false});
        // Fog would mix its colour into the quad, and the tests compare exact values.
        engine->subsystem<RenderSystem>().settings.fog_density = 0;

        auto& cam_go = engine->create_object("Cam");
        camera = &cam_go.add_component<Camera>();
        camera->clear_flags = CameraClear::SolidColor;
        // Blue marks pixels that the camera cleared, while black marks pixels that no camera
        // touched.
        camera->background_color = {0, 0, 1, 1};

        // An unlit grey quad filling the middle of the view, 5 units ahead.
        auto& box = engine->create_object("Box");
        box.transform().set_position({0, 0, 5});
        box.transform().set_local_scale({3, 3, 1});
        box.add_component<MeshFilter>().mesh = "box";
        renderer = &box.add_component<MeshRenderer>();
        // Unlit, so the material colour reaches the screen unchanged: 0.5 * 255 rounds to 128.
        renderer->material().shader = ShaderKind::Unlit;
        renderer->material().set_color({0.5f, 0.5f, 0.5f, 1});
    }
    void TearDown() override {
        // GPU objects can be freed only while the context lives, so this comes before both resets.
        // The engine is null if SetUp stopped at the window, and TearDown still runs then.
        if (engine) engine->subsystem<RenderSystem>().release_gpu();
        engine.reset();
        window.reset();
        // Other tests expect the headless screen size.
        Screen::set_size(1280, 720);
    }
    /// RGBA of a pixel, x from the left, y from the top.
    std::array<int, 4> pixel(int x, int y) {
        const auto px = window->read_pixels();
        // Rows are stored from the top, four bytes per pixel. At a width of 160, pixel (10, 60)
        // starts at (60 * 160 + 10) * 4 = 38440.
        const size_t i = (static_cast<size_t>(y) * window->width() + x) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    std::array<int, 4> centre() { return pixel(window->width() / 2, window->height() / 2); }
    void frame() { engine->tick(1.0f / 60); }

    std::unique_ptr<Window> window;
    std::unique_ptr<Engine> engine;
    // Borrowed from the engine, as is the renderer below; both dangle once the engine is reset.
    Camera* camera = nullptr;
    MeshRenderer* renderer = nullptr;
};

TEST_F(GlScene, EnabledCameraDrawsAndDisabledCameraDrawsNothing) {
    frame();
    EXPECT_EQ(centre(), (std::array<int, 4>{128, 128, 128, 255}));
    EXPECT_EQ(pixel(2, 2), (std::array<int, 4>{0, 0, 255, 255})) << "the camera's clear colour";
    EXPECT_EQ(camera->frames_rendered, 1u);

    // The camera still runs and clears, so the centre shows its blue instead of the quad.
    renderer->set_enabled(false);
    frame();
    EXPECT_EQ(centre(), (std::array<int, 4>{0, 0, 255, 255})) << "a disabled renderer is not drawn";

    renderer->set_enabled(true);
    // Black, and not the blue of the last frame: the picture is cleared even when no camera draws.
    camera->set_enabled(false);
    frame();
    EXPECT_EQ(centre(), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(2, 2), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(camera->frames_rendered, 2u) << "a disabled camera does not render";
    EXPECT_EQ(engine->subsystem<RenderSystem>().last_frame().cameras, 0);
}

TEST_F(GlScene, ViewportLimitsTheCameraToItsRectangle) {
    // The right half of the window, x from 80 to 159.
    camera->rect = {0.5f, 0, 0.5f, 1};
    frame();
    // The left half is outside the camera: nothing drawn there.
    EXPECT_EQ(pixel(10, 60), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(150, 5), (std::array<int, 4>{0, 0, 255, 255}));
}

// Without effects the cameras draw straight onto the screen; a copy of the picture
// sends them through the scene image instead. Both give the same picture, a second
// camera's corner over the first one's included, and the frame may switch either way.
TEST_F(GlScene, StraightDrawAndSceneImageGiveTheSamePicture) {
    renderer->material().shader = ShaderKind::Standard;
    auto& corner = engine->create_object("Corner");
    corner.transform().set_position({1, 0.5f, 0});
    auto& inset = corner.add_component<Camera>();
    inset.clear_flags = CameraClear::Depth;
    inset.depth = 1;
    inset.rect = {0, 0, 0.5f, 0.5f};

    frame();
    const auto straight = window->read_pixels();
    EXPECT_EQ(engine->subsystem<RenderSystem>().last_frame().cameras, 2);

    // A copy that adds nothing to the picture: fully transparent.
    auto& copy = camera->game_object().add_component<CameraImageCopy>();
    copy.material.shader = ShaderKind::Transparent;
    copy.material.set_color({1, 0, 0, 0});
    frame();
    EXPECT_EQ(copy.copies, 1u);
    const auto through_image = window->read_pixels();
    ASSERT_EQ(through_image.size(), straight.size());
    int differing = 0;
    for (size_t i = 0; i < straight.size(); ++i)
        if (std::abs(static_cast<int>(straight[i]) - static_cast<int>(through_image[i])) > 1) ++differing;
    EXPECT_EQ(differing, 0);

    copy.set_enabled(false);
    frame();
    EXPECT_EQ(window->read_pixels(), straight);
}

// A lower render scale draws the scene image smaller and stretches it over the same
// place: the picture keeps its layout (the quad in the middle, the clear colour round
// it, the camera's rectangle where it was), at every level's scale and the smallest.
TEST_F(GlScene, RenderScaleKeepsThePictureInPlace) {
    struct Case {
        int level;
        float scale; // 0: the level's own
        float expected;
    };
    for (const Case c : {Case{4, 0, 1}, Case{0, 0, 0.5f}, Case{3, 0.25f, 0.25f}, Case{3, 0.1f, 0.25f}}) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " scale " << c.scale);
        QualitySettings::set_level(c.level, true);
        QualitySettings::set_render_scale(c.scale);
        EXPECT_FLOAT_EQ(QualitySettings::render_scale(), c.expected);
        camera->rect = {0, 0, 1, 1};
        frame();
        EXPECT_EQ(centre(), (std::array<int, 4>{128, 128, 128, 255}));
        EXPECT_EQ(pixel(3, 3), (std::array<int, 4>{0, 0, 255, 255}));
        EXPECT_EQ(pixel(156, 116), (std::array<int, 4>{0, 0, 255, 255}));
        camera->rect = {0.5f, 0, 0.5f, 1};
        frame();
        EXPECT_EQ(pixel(10, 60), (std::array<int, 4>{0, 0, 0, 255})) << "outside the camera";
        EXPECT_EQ(pixel(150, 5), (std::array<int, 4>{0, 0, 255, 255}));
    }
    QualitySettings::set_render_scale(0);
    QualitySettings::set_level(QualitySettings::kDefaultLevel, true);
}

struct EffectCase {
    const char* name;
    bool curves;
    bool tonemap;
    bool copy;
};

// GlScene is already a test class, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class GlEffects : public GlScene, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(GlEffects, EffectsChangeThePictureAsTheirCurvesSay) {
    const EffectCase& c = GetParam();
    auto& go = camera->game_object();
    // Expected colour from 0 to 1, starting at the grey of the quad. It passes through the steps
    // below in the order in which the effects must run: tone mapping first, then curves.
    float expect_r = 0.5f, expect_g = 0.5f;
    if (c.tonemap) {
        auto& t = go.add_component<Tonemapping>();
        t.type = 0;
        t.exposure = 1;
        t.white_point = 2;
        // The component's own map() gives the expected value, so the test compares the drawn
        // result with the calculation on the CPU.
        expect_r = expect_g = t.map(0.5f);
    }
    if (c.curves) {
        auto& cc = go.add_component<ColorCorrectionCurves>();
        cc.saturation = 1;
        // Red and green get different curves, so that swapped channels would show.
        cc.red_curve = {{0, 0.2f}, {1, 1}};
        cc.green_curve = {{0, 0}, {1, 0.5f}};
        // Channel 0 is red and channel 1 is green.
        expect_r = cc.evaluate(0, expect_r);
        expect_g = cc.evaluate(1, expect_g);
    }
    if (c.copy) {
        // Half-transparent red tint drawn over the picture after it is rendered.
        auto& copy = go.add_component<CameraImageCopy>();
        copy.material.shader = ShaderKind::Transparent;
        copy.material.set_color({1, 0, 0, 0.5f});
        // The copy multiplies the picture by red, giving (0.5, 0, 0), and blends that half and
        // half with the picture. Red stays at 0.5 and green falls to 0.25, about 64 of 255.
        expect_g *= 0.5f;
    }
    frame();
    const auto px = centre();
    EXPECT_NEAR(px[0], expect_r * 255, 2.5);
    EXPECT_NEAR(px[1], expect_g * 255, 2.5);
    // Green is the channel to look at, since the image copy leaves red as it was.
    if (c.tonemap || c.curves || c.copy) {
        EXPECT_NE(px[1], 128) << "the effect changed the picture";
    }
    if (c.copy) {
        EXPECT_EQ(go.get_component<CameraImageCopy>()->copies, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GlEffects,
                         ::testing::Values(EffectCase{"none", false, false, false},
                                           EffectCase{"tonemapping", false, true, false},
                                           EffectCase{"curves", true, false, false},
                                           EffectCase{"both", true, true, false},
                                           EffectCase{"image_copy", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

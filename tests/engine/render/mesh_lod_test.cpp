// Lower-detail forms of meshes: the round primitives carry coarser copies of the same
// shape (widened to its area), and the renderer draws them once an object is far enough away for the quality
// level (the lod bias scales the distance).

#include "engine/core/engine.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/terrain.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

/// A hidden window of the given size for the tests that draw with the real renderer.
std::unique_ptr<Window> open_hidden_window(int width, int height, std::string& error) {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.hidden = true;
    return Window::open(o, error);
}

TEST(MeshLod, RoundPrimitivesCarryCoarserFormsOfTheSameShapeFacingOut) {
    for (PrimitiveType type : {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder,
                               PrimitiveType::Cone}) {
        SCOPED_TRACE(static_cast<int>(type));
        const auto full = primitive_mesh(type);
        ASSERT_EQ(full->lods.size(), 2u);
        const Vec3 lo = full->bounds_min(), hi = full->bounds_max(), mid = (lo + hi) * 0.5f;
        size_t triangles = full->indices.size() / 3;
        float from = 0;
        for (const MeshLod& l : full->lods) {
            ASSERT_TRUE(l.mesh);
            const Mesh& m = *l.mesh;
            EXPECT_GT(l.from, from) << "each form starts farther out than the last";
            from = l.from;
            EXPECT_LT(m.indices.size() / 3, triangles) << "fewer triangles";
            triangles = m.indices.size() / 3;
            // Widened to keep the round shape's area: a little larger at the corners.
            for (int axis = 0; axis < 3; ++axis) {
                const float extent = m.bounds_max()[axis] - m.bounds_min()[axis], full_extent = hi[axis] - lo[axis];
                EXPECT_GE(extent, full_extent * 0.999f) << "axis " << axis;
                EXPECT_LE(extent, full_extent * 1.12f) << "axis " << axis;
                EXPECT_NEAR((m.bounds_max()[axis] + m.bounds_min()[axis]) * 0.5f, mid[axis], 1e-4f) << "in place";
            }
            for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
                const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                           c = m.vertices[m.indices[t + 2]].position;
                const Vec3 n = cross(b - a, c - a);
                if (glm::length(n) < 1e-8f) continue; // a sliver at a pole
                ASSERT_GT(dot(n, (a + b + c) / 3.0f - mid), 0) << "triangle " << t / 3 << " faces out";
            }
        }
        EXPECT_LE(triangles * 3, full->indices.size() / 3) << "the coarsest at most a third of the full";
    }
    for (PrimitiveType type : {PrimitiveType::Box, PrimitiveType::Quad, PrimitiveType::Plane})
        EXPECT_TRUE(primitive_mesh(type)->lods.empty()) << "flat shapes have nothing to drop";
}

// One sphere in front of a camera, drawn at several distances and quality levels: the
// triangles drawn are the full sphere's near and the coarser forms' farther out, from
// distances in radii over the level's lod bias.
TEST(MeshLod, FarObjectsAreDrawnWithTheirCoarserFormsByTheQualityLevelsBias) {
    std::string error;
    auto window = open_hidden_window(160, 120, error);
    ASSERT_TRUE(window) << error;
    {
        Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, false});
        RenderSystem& renderer = engine.subsystem<RenderSystem>();
        engine.create_object("Cam").add_component<Camera>().far_clip_plane = 2000;
        auto& ball = engine.create_object("Ball");
        ball.add_component<MeshFilter>().mesh = "sphere";
        auto& r = ball.add_component<MeshRenderer>();
        r.cast_shadows = false;
        const auto sphere = primitive_mesh(PrimitiveType::Sphere);
        const long long full = static_cast<long long>(sphere->indices.size() / 3);
        const long long mid = static_cast<long long>(sphere->lods[0].mesh->indices.size() / 3);
        const long long coarse = static_cast<long long>(sphere->lods[1].mesh->indices.size() / 3);
        struct Case {
            int level;
            float scale;    // the ball's diameter
            float distance; // from the camera to the ball's centre
            long long triangles;
        };
        // The unit sphere's bounding sphere reaches 0.87 of its size out (box corners):
        // the distance counts from there, in radii (0.5 of the size).
        const Case cases[] = {
            {3, 1, 5, full},      {3, 1, 10, mid},     {3, 1, 30, coarse},
            {3, 4, 40, mid},      {3, 4, 100, coarse}, // a bigger ball keeps detail farther out
            {0, 1, 5, mid},       {0, 1, 10, coarse},  // the lowest level gives it up sooner
            {5, 1, 10, full},     {5, 1, 20, mid},     // the highest later
        };
        for (const Case& c : cases) {
            SCOPED_TRACE("level " + std::to_string(c.level) + ", size " + std::to_string(c.scale) + " at " +
                         std::to_string(c.distance));
            QualitySettings::set_level(c.level, true);
            ball.transform().set_position({0, 0, c.distance});
            ball.transform().set_local_scale(Vec3(c.scale));
            engine.tick(1.0f / 60);
            const RenderStats& s = renderer.last_frame();
            EXPECT_EQ(s.pass_triangles[1], c.triangles);
            EXPECT_EQ(s.lod_draws, c.triangles == full ? 0 : 1);
        }
        QualitySettings::set_level(QualitySettings::kDefaultLevel, true);
        renderer.release_gpu();
    }
    window.reset();
    Screen::set_size(1280, 720);
}

// Hills seen from above at a slant, their near patches drawn in full and the far ones
// coarser: the skirts leave no gap where two forms meet, so no pixel of the clear colour
// shows below the ground's top edge in any column.
TEST(MeshLod, TerrainPatchesAtDifferentDetailLeaveNoGapBetweenThem) {
    std::string error;
    auto window = open_hidden_window(640, 360, error);
    ASSERT_TRUE(window) << error;
    {
        Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, false});
        RenderSystem& renderer = engine.subsystem<RenderSystem>();
        renderer.settings.fog_density = 0;
        QualitySettings::set_level(QualitySettings::kDefaultLevel, true);
        auto& cam_go = engine.create_object("Cam");
        auto& cam = cam_go.add_component<Camera>();
        cam.clear_flags = CameraClear::SolidColor;
        cam.background_color = {0, 0, 1, 1};
        cam.far_clip_plane = 2000;
        cam_go.transform().set_position({190, 70, -60});
        cam_go.transform().look_at({190, 0, 220});
        auto& ground = engine.create_object("Ground");
        auto& t = ground.add_component<Terrain>();
        t.size = {380, 40, 380};
        t.resolution = 97;
        t.seed = 4;
        t.hill_frequency = 4;
        t.flat_centre = 0;
        t.heights.clear();
        t.awake();
        t.rebuild();
        t.draw_trees_and_foliage = false;
        engine.tick(1.0f / 60);
        const RenderStats& s = renderer.last_frame();
        EXPECT_GT(s.lod_draws, 0) << "far patches drawn coarser";
        EXPECT_LT(s.lod_draws, s.pass_draw_calls[2]) << "near ones in full";
        const auto px = window->read_pixels();
        const int w = window->width(), h = window->height();
        int holes = 0;
        for (int x = 0; x < w; ++x) {
            bool ground_seen = false;
            for (int y = 0; y < h; ++y) { // from the top
                const size_t i = (static_cast<size_t>(y) * w + x) * 4;
                const bool clear = px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 255;
                if (!clear) ground_seen = true;
                else if (ground_seen) ++holes;
            }
        }
        EXPECT_EQ(holes, 0);
        renderer.release_gpu();
    }
    window.reset();
    Screen::set_size(1280, 720);
}

} // namespace

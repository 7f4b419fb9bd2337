// Lower-detail forms of meshes: the round primitives carry coarser copies of the same
// shape, and the renderer draws them once an object is far enough away for the quality
// level (the lod bias scales the distance).

#include "engine/core/engine.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/screen.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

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
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(m.bounds_min()[axis], lo[axis], 1e-4f) << "the same size";
                EXPECT_NEAR(m.bounds_max()[axis], hi[axis], 1e-4f) << "the same size";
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
    WindowOptions o;
    o.width = 160;
    o.height = 120;
    o.hidden = true;
    std::string error;
    auto window = Window::open(o, error);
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
            {3, 1, 5, full},      {3, 1, 8, mid},      {3, 1, 30, coarse},
            {3, 4, 30, mid},      {3, 4, 80, coarse},  // a bigger ball keeps detail farther out
            {0, 1, 5, mid},       {0, 1, 10, coarse},  // the lowest level gives it up sooner
            {5, 1, 8, full},      {5, 1, 20, mid},     // the highest later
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

} // namespace

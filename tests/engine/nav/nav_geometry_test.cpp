#include "engine/core/engine.hpp"
#include "engine/nav/nav_geometry.hpp"
#include "engine/nav/navigation.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

Vec3 normal_of(const NavGeometry& g, size_t t) {
    const Vec3& a = g.vertices[static_cast<size_t>(g.indices[3 * t])];
    const Vec3& b = g.vertices[static_cast<size_t>(g.indices[3 * t + 1])];
    const Vec3& c = g.vertices[static_cast<size_t>(g.indices[3 * t + 2])];
    return normalized(cross(b - a, c - a));
}

Vec3 centroid_of(const NavGeometry& g, size_t t) {
    Vec3 sum(0);
    for (int k = 0; k < 3; ++k)
        sum += g.vertices[static_cast<size_t>(g.indices[3 * t + static_cast<size_t>(k)])];
    return sum / 3.0f;
}

// Walkability is decided by which way a triangle faces, so every helper must wind
// its faces outward, whatever the placement.
TEST(NavGeometry, BoxFacesPointOutwardUnderAnyPlacement) {
    struct Case {
        const char* name;
        Vec3 center, half;
        Quat rotation;
    };
    const Case cases[] = {
        {"plain", Vec3(0), Vec3(1, 2, 3), identity_quat()},
        {"turned and moved", Vec3(5, 1, -3), Vec3(2, 0.5f, 1), euler(20, 35, -10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavGeometry g;
        g.add_box(c.center, c.half, c.rotation);
        ASSERT_EQ(g.triangle_count(), 12u);
        int up = 0;
        for (size_t t = 0; t < g.triangle_count(); ++t) {
            EXPECT_GT(dot(normal_of(g, t), centroid_of(g, t) - c.center), 0) << "triangle " << t;
            if (dot(normal_of(g, t), c.rotation * kUp) > 0.99f) ++up;
        }
        EXPECT_EQ(up, 2);
    }
}

TEST(NavGeometry, MirroredMeshAndHeightfieldStillFaceUp) {
    NavGeometry g;
    // A mirroring scale would turn a face over; the helper winds it back.
    g.add_mesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2}, Vec3(0), identity_quat(),
               Vec3(-1, 1, 1));
    // A bumpy 4 x 3 grid of heights.
    g.add_heightfield({0, 1, 0, 2, 1, 0, 1, 0, 0.5f, 2, 0, 1}, 3, 4, Vec2(2, 3), Vec3(-4, 0, -3));
    ASSERT_EQ(g.triangle_count(), 1u + 2u * 2u * 3u);
    for (size_t t = 0; t < g.triangle_count(); ++t)
        EXPECT_GT(normal_of(g, t).y, 0) << "triangle " << t;
    Vec3 lo, hi;
    g.bounds(lo, hi);
    EXPECT_EQ(lo, Vec3(-4, 0, -3));
    EXPECT_EQ(hi, Vec3(2, 2, 3));
}

TEST(NavGeometry, ScopedSourcesAddInRegistrationOrderAndLeave) {
    test::TempContent content;
    Engine engine(EngineConfig{content.dir(), 1, true});
    NavGeometry got;
    {
        ScopedNavGeometrySource a(
            [](Engine&, NavGeometry& g) { g.add_triangle(Vec3(0), Vec3(0, 0, 1), Vec3(1, 0, 0)); });
        ScopedNavGeometrySource b([](Engine&, NavGeometry& g) {
            g.add_triangle(Vec3(5), Vec3(5, 5, 6), Vec3(6, 5, 5), NavGeometry::kAreaBlocked);
        });
        collect_nav_geometry(engine, got);
        ASSERT_EQ(got.triangle_count(), 2u);
        EXPECT_EQ(got.areas,
                  (std::vector<uint8_t>{NavGeometry::kAreaWalkable, NavGeometry::kAreaBlocked}));
        EXPECT_EQ(got.vertices[static_cast<size_t>(got.indices[3])], Vec3(5));
    }
    collect_nav_geometry(engine, got);
    EXPECT_EQ(got.triangle_count(), 0u);
}

// Settings come from the scene file; a bad value names the file and the place and
// keeps its default, and the radius really shapes the mesh: a 2 m gap between two
// walls lets a slim agent through and sends a tank-sized one around.
TEST(Navigation, SceneSettingsShapeTheMeshAndBadValuesAreReported) {
    test::TempContent content;
    content.write("scenes/scenes.json", R"({"scenes": [
        {"name": "Slim", "file": "slim.json"}, {"name": "Wide", "file": "wide.json"}]})");
    content.write(
        "scenes/slim.json",
        R"({"settings": {"navigation": {"agentRadius": 0.4, "cellSize": 0.2, "maxSlope": "steep"}},
                      "objects": [{"name": "Walker", "components": [{"type": "NavMeshAgent"}]}]})");
    content.write("scenes/wide.json",
                  R"({"objects": [{"name": "Walker", "components": [{"type": "NavMeshAgent"}]}]})");
    ScopedNavGeometrySource world([](Engine&, NavGeometry& g) {
        g.add_box(Vec3(0, -0.5f, 0), Vec3(30, 0.5f, 30));
        g.add_box(Vec3(0, 1.5f, -11), Vec3(1, 1.5f, 10)); // z from -21 to -1
        g.add_box(Vec3(0, 1.5f, 11), Vec3(1, 1.5f, 10));  // z from 1 to 21
    });
    set_console_log(false);
    Engine engine(EngineConfig{content.dir(), 1, true});
    std::vector<std::string> errors;
    engine.on_event = [&](const EngineEvent& e) {
        if (e.kind == EngineEvent::Kind::Log && e.level == LogLevel::Error)
            errors.push_back(e.text);
    };
    struct Case {
        const char* scene;
        float radius;
        bool through_gap;
    };
    for (const Case& c : {Case{"Slim", 0.4f, true}, Case{"Wide", 1.5f, false}}) {
        SCOPED_TRACE(c.scene);
        ASSERT_FALSE(engine.load_scene_now(c.scene));
        engine.tick(1.0f / 60);
        auto& nav = engine.subsystem<Navigation>();
        EXPECT_FLOAT_EQ(nav.settings().agent_radius, c.radius);
        EXPECT_FLOAT_EQ(nav.settings().max_slope, 40);
        ASSERT_TRUE(nav.has_mesh());
        EXPECT_GT(nav.stats().polygons, 0);
        NavPath path;
        ASSERT_TRUE(nav.calculate_path(Vec3(-10, 0, 0), Vec3(10, 0, 0), path));
        EXPECT_EQ(path.status, NavPathStatus::Complete);
        if (c.through_gap)
            EXPECT_LT(path.length(), 20.5f);
        else
            EXPECT_GT(path.length(), 40.0f);
    }
    set_console_log(true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("scenes/slim.json: /settings/navigation/maxSlope"), std::string::npos)
        << errors[0];
}

TEST(Navigation, SamplesAndRaycastsOnTheMesh) {
    test::TempContent content;
    ScopedNavGeometrySource world([](Engine&, NavGeometry& g) {
        g.add_box(Vec3(0, -0.5f, 0), Vec3(10, 0.5f, 10));
        g.add_box(Vec3(0, 1.5f, 0), Vec3(1, 1.5f, 1)); // a pillar in the middle
    });
    Engine engine(EngineConfig{content.dir(), 1, true});
    auto& nav = engine.subsystem<Navigation>();
    NavMeshHit hit;
    // Off the edge of the ground: the nearest mesh point lies inside the edge by the agent radius.
    ASSERT_TRUE(nav.sample_position(Vec3(12, 0, 0), 5, hit));
    EXPECT_NEAR(hit.position.x, 10 - nav.settings().agent_radius, 0.3f);
    EXPECT_FALSE(nav.sample_position(Vec3(25, 0, 0), 5, hit));
    // Across the pillar the ray stops at its cleared edge, facing back toward the start.
    EXPECT_TRUE(nav.raycast(Vec3(-6, 0, 0), Vec3(6, 0, 0), hit));
    EXPECT_NEAR(hit.position.x, -1 - nav.settings().agent_radius, 0.3f);
    EXPECT_LT(hit.normal.x, -0.9f);
    // Beside it the way is clear.
    EXPECT_FALSE(nav.raycast(Vec3(-6, 0, 5), Vec3(6, 0, 5), hit));
}

// Tiles are built on worker threads; the mesh and its paths must not depend on that.
TEST(Navigation, RebuildGivesTheSamePaths) {
    test::TempContent content;
    Engine engine(EngineConfig{content.dir(), 1, true});
    auto& nav = engine.subsystem<Navigation>();
    NavBuildSettings small_tiles = nav.settings();
    small_tiles.tile_size = 32; // many tiles on a small map
    nav.set_settings(small_tiles);
    NavGeometry g;
    g.add_box(Vec3(0, -0.5f, 0), Vec3(40, 0.5f, 40));
    for (int i = 0; i < 6; ++i)
        g.add_box(Vec3(-25 + 10 * i, 1.5f, (i % 2 ? 8 : -8)), Vec3(2, 1.5f, 20));
    std::vector<std::vector<Vec3>> runs;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(nav.build(g));
        EXPECT_GT(nav.stats().tiles, 16);
        NavPath path;
        ASSERT_TRUE(nav.calculate_path(Vec3(-35, 0, 0), Vec3(35, 0, 0), path));
        EXPECT_EQ(path.status, NavPathStatus::Complete);
        runs.push_back(path.corners);
    }
    EXPECT_GT(runs[0].size(), 6u); // it weaves between the walls
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

} // namespace

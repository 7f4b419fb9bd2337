#include "physics_fixture.hpp"

#include "engine/nav/nav_geometry.hpp"

using namespace zk;
using zk::test::PhysicsScene;

TEST_F(PhysicsScene, NavigationInputHoldsStaticSolidShapesOnly) {
    static_box("Wall", {5, 1, 0}, {1, 2, 4});
    GameObject& zone = static_box("Zone", {-5, 1, 0}, Vec3(2));
    zone.get_component<BoxCollider>()->is_trigger = true;
    body_box("Crate", {0, 3, 0});
    GameObject& land = engine.create_object("Land");
    land.transform().set_position({-10, 0, -10});
    TerrainCollider& t = land.add_component<TerrainCollider>();
    t.resolution = 3;
    t.size = {20, 2, 20};
    t.heights = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    NavGeometry geo;
    collect_nav_geometry(engine, geo);
    // The wall's 12 triangles and the terrain's 2 x 2 cells; no trigger, no body.
    ASSERT_EQ(geo.triangle_count(), 12u + 8u);
    Vec3 lo, hi;
    geo.bounds(lo, hi);
    EXPECT_NEAR(lo.x, -10, 1e-4f);
    EXPECT_NEAR(hi.x, 10, 1e-4f);
    EXPECT_NEAR(hi.y, 2, 1e-4f); // the wall's top and the terrain's peak
    // The terrain's middle sample is its peak, in world space.
    bool peak = false;
    for (const Vec3& v : geo.vertices) peak |= glm::length(v - Vec3(0, 2, 0)) < 1e-4f;
    EXPECT_TRUE(peak);
    // Every terrain triangle faces up.
    for (size_t i = 12; i < geo.triangle_count(); ++i) {
        const Vec3 a = geo.vertices[geo.indices[i * 3]], b = geo.vertices[geo.indices[i * 3 + 1]],
                   c = geo.vertices[geo.indices[i * 3 + 2]];
        EXPECT_GT(cross(b - a, c - a).y, 0);
    }
}

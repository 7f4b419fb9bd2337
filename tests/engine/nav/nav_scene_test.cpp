// A scene file as a designer writes it: static box colliders for the ground and a
// wall, and an agent given a destination in the file. The mesh comes from the
// physics colliders when the scene loads.

#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/nav/navigation.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace zk;

TEST(NavScene, AgentFromASceneFileWalksAroundAStaticCollider) {
    test::TempContent content;
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "Yard", "file": "yard.json"}]})");
    content.write("scenes/yard.json", R"({
        "settings": {"navigation": {"agentRadius": 1.0}},
        "objects": [
            {"name": "Ground", "position": [0, -0.5, 0],
             "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
            {"name": "Wall", "position": [0, 1.5, 0],
             "components": [{"type": "BoxCollider", "size": [2, 3, 16]}]},
            {"name": "Walker", "position": [-10, 0, 0],
             "components": [{"type": "NavMeshAgent", "speed": 6, "destination": [10, 0, 0]}]}]})");
    Engine engine(EngineConfig{content.dir(), 1, true});
    const auto error = engine.load_scene_now("Yard");
    ASSERT_FALSE(error) << error->text();
    engine.tick(1.0f / 60);

    auto& nav = engine.subsystem<Navigation>();
    EXPECT_EQ(nav.stats().input_triangles, 24); // two boxes
    EXPECT_GT(nav.stats().polygons, 0);
    auto* agent = engine.find_object_of_type<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(agent->has_path);

    float widest = 0;
    bool entered = false;
    for (int i = 0; i < 60 * 20 && agent->has_path; ++i) {
        engine.tick(1.0f / 60);
        const Vec3 p = agent->transform().position();
        widest = std::max(widest, std::abs(p.z));
        if (std::abs(p.x) < 1.5f && std::abs(p.z) < 8.5f) entered = true;
    }
    EXPECT_FALSE(agent->has_path);
    EXPECT_FALSE(entered);
    EXPECT_GT(widest, 8);
    const Vec3 end = agent->transform().position();
    EXPECT_NEAR(end.x, 10, 0.05f);
    EXPECT_NEAR(end.z, 0, 0.05f);
}

#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"
#include "engine/nav/nav_geometry.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/nav/navigation.hpp"
#include "engine/sim/value_path.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace zk;

namespace {

constexpr float kDt = 1.0f / 60.0f;

Vec3 flat(const Vec3& v) {
    return Vec3(v.x, 0, v.z);
}

/// Flat ground 60 x 60 m around the origin, with optional boxes standing on it.
NavGeometry ground_with(const std::vector<std::pair<Vec3, Vec3>>& boxes) {
    NavGeometry g;
    g.add_box(Vec3(0, -0.5f, 0), Vec3(30, 0.5f, 30));
    for (const auto& [center, half] : boxes)
        g.add_box(center, half);
    return g;
}

class AgentTest : public ::testing::Test {
  protected:
    /// The world the navigation sources hand over, set before the first frame.
    NavGeometry world = ground_with({});
    ScopedNavGeometrySource source{[this](Engine&, NavGeometry& out) { out.append(world); }};
    test::TempContent content;
    Engine engine{EngineConfig{content.dir(), 1, true}};
    std::vector<std::string> logs;

    void SetUp() override {
        set_console_log(false);
        engine.on_event = [this](const EngineEvent& e) {
            if (e.kind == EngineEvent::Kind::Log) logs.push_back(e.text);
        };
    }
    void TearDown() override { set_console_log(true); }

    NavMeshAgent& make_agent(const Vec3& at) {
        GameObject& go = engine.create_object("Agent");
        go.transform().set_position(at);
        return go.add_component<NavMeshAgent>();
    }
    /// Runs frames until `done` or `seconds` of game time pass; calls `each` every frame.
    template <class Done, class Each> bool run_until(float seconds, Done done, Each each) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            engine.tick(kDt);
            each();
            if (done()) return true;
        }
        return false;
    }
    bool run_until(float seconds, const std::function<bool()>& done) {
        return run_until(seconds, done, [] {});
    }
};

TEST_F(AgentTest, GoesAroundAWallAndArrivesWithinStoppingDistance) {
    // A wall 2 m thick and 16 m long across the straight line from start to goal.
    const Vec3 wall_half(1, 1.5f, 8);
    world = ground_with({{Vec3(0, 1.5f, 0), wall_half}});
    NavMeshAgent& agent = make_agent(Vec3(-10, 0, 0));
    agent.speed = 5;
    agent.stopping_distance = 1;
    engine.tick(kDt);

    const Vec3 goal(10, 0, 0);
    ASSERT_TRUE(agent.set_destination(goal));
    EXPECT_TRUE(agent.has_path);
    EXPECT_FALSE(agent.path_partial);
    // The way round the wall's end is longer than the 20 m straight line.
    EXPECT_GT(agent.remaining_distance, 2 * std::sqrt(10.0f * 10.0f + 8.0f * 8.0f));

    float widest = 0;
    bool entered = false;
    const bool stopped = run_until(
        20, [&] { return length(agent.velocity) < 1e-3f && agent.remaining_distance <= 1.01f; },
        [&] {
            const Vec3 p = agent.transform().position();
            widest = std::max(widest, std::abs(p.z));
            // The mesh keeps the agent radius (1.5 m by default) clear of the wall.
            if (std::abs(p.x) < wall_half.x + 1.0f && std::abs(p.z) < wall_half.z + 1.0f)
                entered = true;
        });
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(entered);
    EXPECT_GT(widest, wall_half.z);
    const float left = distance(flat(agent.transform().position()), flat(goal));
    EXPECT_LE(left, 1.05f);
    EXPECT_GE(left, 0.9f);
    EXPECT_TRUE(agent.has_path); // stopped short of the end, the path stays
}

TEST_F(AgentTest, StoppingDistanceIsHonoured) {
    struct Case {
        float stopping;
        bool braking;
    };
    const Case cases[] = {{0, true}, {3, true}, {6, true}, {0, false}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stopping " + std::to_string(c.stopping) +
                     (c.braking ? " braking" : " no braking"));
        NavMeshAgent& agent = make_agent(Vec3(-15, 0, 5));
        agent.stopping_distance = c.stopping;
        agent.auto_braking = c.braking;
        agent.speed = 6;
        agent.acceleration = 10;
        engine.tick(kDt);
        const Vec3 goal(15, 0, 5);
        ASSERT_TRUE(agent.set_destination(goal));
        ASSERT_TRUE(run_until(20, [&] { return length(agent.velocity) < 1e-3f; }));
        // Give it a moment to show it stays put.
        run_until(0.5f, [] { return false; });
        const float left = distance(flat(agent.transform().position()), flat(goal));
        // Without braking it may roll on past the stop point, but never past the end.
        const float slack = c.braking ? 0.1f : 6.0f * 6.0f / (2 * 10.0f) + 0.1f;
        EXPECT_LE(left, c.stopping + 0.05f);
        EXPECT_GE(left, c.stopping - slack);
        EXPECT_NEAR(length(agent.velocity), 0, 1e-3f);
        EXPECT_EQ(agent.has_path, c.stopping > 0);
        engine.destroy(agent.game_object());
        engine.tick(kDt);
    }
}

TEST_F(AgentTest, NoWalkableGroundMeansNoPathAndOneLogLine) {
    struct Case {
        const char* name;
        NavGeometry geometry;
    };
    NavGeometry steep;
    // A 60 degree ramp: steeper than the default 40 degree limit.
    steep.add_mesh({{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}}, {0, 1, 2, 0, 2, 3},
                   Vec3(0), euler(60, 0, 0));
    NavGeometry blocked;
    // Solid ground that no one may walk on.
    blocked.add_box(Vec3(0, -0.5f, 0), Vec3(30, 0.5f, 30), identity_quat(),
                    NavGeometry::kAreaBlocked);
    std::vector<Case> cases = {
        {"nothing", NavGeometry{}}, {"too steep", steep}, {"blocked", blocked}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = c.geometry;
        logs.clear();
        auto& nav = engine.subsystem<Navigation>();
        EXPECT_FALSE(nav.rebuild());
        NavMeshAgent& agent = make_agent(Vec3(0, 1, 0));
        EXPECT_FALSE(agent.set_destination(Vec3(5, 0, 5)));
        for (int i = 0; i < 120; ++i)
            engine.tick(kDt);
        EXPECT_FALSE(agent.set_destination(Vec3(5, 0, 5)));
        EXPECT_FALSE(agent.has_path);
        EXPECT_FALSE(agent.is_on_nav_mesh);
        EXPECT_EQ(agent.velocity, Vec3(0));
        EXPECT_EQ(agent.transform().position(), Vec3(0, 1, 0));
        EXPECT_LE(logs.size(), 1u);
        NavPath path;
        EXPECT_FALSE(nav.calculate_path(Vec3(0), Vec3(5, 0, 5), path));
        engine.destroy(agent.game_object());
        engine.tick(kDt);
    }
}

TEST_F(AgentTest, FollowsItsObjectWhenMovedAndStillReachesTheGoal) {
    // The tank AI drags its path companion back to the tank whenever it runs ahead.
    world = ground_with({{Vec3(0, 1.5f, 0), Vec3(1, 1.5f, 8)}});
    // From here the way round the wall's far (positive z) end is the shorter...
    NavMeshAgent& agent = make_agent(Vec3(-10, 0, 3));
    engine.tick(kDt);
    const Vec3 goal(10, 0, 0);
    ASSERT_TRUE(agent.set_destination(goal));
    run_until(1, [] { return false; });
    ASSERT_GT(agent.steering_target.z, 8);
    // ...and from here the way round the near end.
    agent.transform().set_position(Vec3(-10, 1, -6));
    engine.tick(kDt);
    EXPECT_NEAR(agent.next_position.x, -10, 0.1f);
    EXPECT_NEAR(agent.next_position.z, -6, 0.1f);
    EXPECT_TRUE(agent.has_path);
    float widest = 0;
    ASSERT_TRUE(run_until(
        20, [&] { return !agent.has_path; },
        [&] { widest = std::max(widest, -agent.transform().position().z); }));
    EXPECT_GT(widest, 8); // went round the near end
    EXPECT_LT(distance(flat(agent.transform().position()), flat(goal)), 0.05f);
}

// A nudge (the tank AI pulling its companion back a metre or two) keeps the path it
// follows, though a path planned afresh from the new spot would go the other way round.
TEST_F(AgentTest, NudgedAgentKeepsItsWay) {
    world = ground_with({{Vec3(0, 1.5f, 0), Vec3(1, 1.5f, 8)}});
    NavMeshAgent& agent = make_agent(Vec3(-10, 0, 1));
    engine.tick(kDt);
    ASSERT_TRUE(agent.set_destination(Vec3(10, 0, 0)));
    ASSERT_GT(agent.steering_target.z, 8); // round the far end
    agent.transform().set_position(Vec3(-10, 0, -1.5f));
    engine.tick(kDt);
    EXPECT_NEAR(agent.next_position.z, -1.5f, 0.1f);
    EXPECT_TRUE(agent.has_path);
    EXPECT_GT(agent.steering_target.z, 8); // still round the far end
    NavPath fresh;
    ASSERT_TRUE(agent.calculate_path(Vec3(10, 0, 0), fresh));
    ASSERT_GE(fresh.corners.size(), 2u);
    EXPECT_LT(fresh.corners[1].z, -8); // what a new plan from here would have taken
}

// The AI asks for its goal every frame, and a chased tank's goal moves every frame.
TEST_F(AgentTest, GoalAskedForEveryFrameIsReached) {
    world = ground_with({{Vec3(0, 1.5f, 0), Vec3(1, 1.5f, 8)}});
    struct Case {
        const char* name;
        Vec3 drift; // metres per second
    };
    for (const Case& c : {Case{"still", Vec3(0)}, Case{"sliding", Vec3(0, 0, 1)}}) {
        SCOPED_TRACE(c.name);
        NavMeshAgent& agent = make_agent(Vec3(-10, 0, 0));
        agent.speed = 5;
        agent.stopping_distance = 2;
        engine.tick(kDt);
        Vec3 goal(10, 0.7f, -4); // a tank's centre, above the ground
        bool always_found = true;
        run_until(
            12, [] { return false; },
            [&] {
                goal += c.drift * kDt;
                always_found = agent.set_destination(goal) && always_found;
            });
        EXPECT_TRUE(always_found);
        // Still goal: stopped at the stopping distance. Sliding goal: trailing just beyond it.
        EXPECT_NEAR(distance(flat(agent.transform().position()), flat(goal)), 2, 0.15f);
        EXPECT_NEAR(length(agent.velocity), length(c.drift), 0.05f);
        EXPECT_TRUE(agent.has_path);
        engine.destroy(agent.game_object());
        engine.tick(kDt);
    }
}

TEST_F(AgentTest, TurnsAtItsAngularSpeed) {
    NavMeshAgent& agent = make_agent(Vec3(0, 0, 0));
    agent.angular_speed = 90;
    engine.tick(kDt);
    // Facing +z; the goal lies behind-right, 135 degrees away.
    ASSERT_TRUE(agent.set_destination(Vec3(10, 0, -10)));
    for (int i = 0; i < 60; ++i)
        engine.tick(kDt);
    // One second at 90 degrees per second, while the heading to the goal drifts a little.
    const float yaw = agent.transform().euler_angles().y;
    EXPECT_NEAR(yaw, 90, 3);
    for (int i = 0; i < 60; ++i)
        engine.tick(kDt);
    const Vec3 to_goal = normalized(Vec3(10, 0, -10) - agent.transform().position());
    EXPECT_GT(dot(agent.transform().forward(), to_goal), 0.99f);
}

TEST_F(AgentTest, WarpSnapsOntoTheMeshAndDropsThePath) {
    NavMeshAgent& agent = make_agent(Vec3(-5, 0, 0));
    engine.tick(kDt);
    ASSERT_TRUE(agent.set_destination(Vec3(5, 0, 0)));
    ASSERT_TRUE(agent.warp(Vec3(3, 2, 7)));
    EXPECT_FALSE(agent.has_path);
    EXPECT_NEAR(agent.transform().position().x, 3, 1e-3f);
    EXPECT_NEAR(agent.transform().position().y, 0, 0.3f); // on the ground, not in the air
    EXPECT_NEAR(agent.transform().position().z, 7, 1e-3f);
    // Nowhere near the mesh: stays put.
    EXPECT_FALSE(agent.warp(Vec3(100, 0, 100)));
    EXPECT_NEAR(agent.transform().position().x, 3, 1e-3f);
}

TEST_F(AgentTest, WithoutUpdatePositionOnlyTheAgentMoves) {
    NavMeshAgent& agent = make_agent(Vec3(-5, 0, 0));
    agent.update_position = false;
    engine.tick(kDt);
    const Vec3 start = agent.transform().position();
    ASSERT_TRUE(agent.set_destination(Vec3(5, 0, 0)));
    for (int i = 0; i < 60; ++i)
        engine.tick(kDt);
    EXPECT_EQ(agent.transform().position(), start);
    EXPECT_GT(agent.next_position.x, -4);
    EXPECT_GT(agent.velocity.x, 1);
}

TEST_F(AgentTest, StateReadsAndDestinationWritesThroughValuePaths) {
    NavMeshAgent& agent = make_agent(Vec3(-5, 0, 0));
    engine.tick(kDt);
    EXPECT_EQ(std::get<nlohmann::json>(read_value(engine, "Agent/NavMeshAgent.hasPath")), false);
    ASSERT_EQ(
        write_value(engine, "Agent/NavMeshAgent.destination", nlohmann::json::array({5, 0, 0})),
        "");
    engine.tick(kDt);
    EXPECT_EQ(std::get<nlohmann::json>(read_value(engine, "Agent/NavMeshAgent.hasPath")), true);
    const auto remaining =
        std::get<nlohmann::json>(read_value(engine, "NavMeshAgent.remainingDistance"));
    EXPECT_NEAR(remaining.get<float>(), 10, 0.3f);
    const auto velocity = std::get<nlohmann::json>(read_value(engine, "NavMeshAgent.velocity"));
    EXPECT_GT(velocity[0].get<float>(), 0);
    EXPECT_TRUE(agent.has_path);
}

} // namespace

/*
 * Puts TankAI on a hand-built tank on flat ground and checks what it decides: which target it
 * takes, when it sees it, where it drives and when it fires. The fixture supplies the ground and
 * the companion's template, and each test adds the bodies it needs. New or moved bodies count for
 * rays only after a tick, so a tick comes between placing them and asking about sight. Some tests
 * call the search and sight methods directly; others let the engine run for many frames and watch
 * ammunition, position and aiming angle.
 */
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/ai/navigator_instance.hpp"
#include "game/ai/tank_ai.hpp"
#include "game/ai/team.hpp"
#include "game/battle/tank.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDt = 1.0f / 60;

/// Flat static ground 240 x 240 m (top at y = 0), a tank actor with TankAI on the green
/// layer, and the path companion as a content template.
class TankAITest : public ::testing::Test {
  protected:
    // The engine member already exists when this runs, so the template has to be on disk before
    // ai_tank first looks it up.
    void SetUp() override {
        zk::set_console_log(false);
        content.write("templates/TankNavigator.json", R"({"name": "TankNavigator",
            "components": [{"type": "NavMeshAgent", "angularSpeed": 360, "acceleration": 20},
                           {"type": "NavigatorInstance"}]})");
        auto& ground = engine.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<zk::BoxCollider>().size = {240, 1, 240};
    }
    void TearDown() override { zk::set_console_log(true); }

    /// A kinematic box that the ray tests and tag searches see.
    zk::GameObject& solid(const std::string& name, const zk::Vec3& at, const std::string& tag,
                          int layer) {
        auto& go = engine.create_object(name);
        go.tag = tag;
        go.layer = layer;
        go.transform().set_position(at);
        go.add_component<zk::BoxCollider>().size = {3, 2, 5};
        // Kinematic bodies are not moved by gravity or collisions, so a box stays exactly where a
        // test puts it until the test or its own components move it.
        go.add_component<zk::Rigidbody>().is_kinematic = true;
        return go;
    }
    void static_wall(const zk::Vec3& at, const zk::Vec3& size) {
        auto& wall = engine.create_object("Wall");
        wall.transform().set_position(at);
        wall.add_component<zk::BoxCollider>().size = size;
    }
    /// A full AI tank: hull collider, turret, gun, one launcher with shells in reserve.
    TankAI& ai_tank(const zk::Vec3& at, bool with_navigator) {
        // The tag Ally keeps the tank out of its own search for Enemy, and the layer makes it
        // green.
        auto& hull = solid("AI", at, "Ally", LayerManager::LayerOf(Team::Green));
        auto& turret = engine.create_object("Turret");
        turret.transform().set_parent(&hull.transform(), false);
        turret.transform().set_local_position({0, 1, 0});
        auto& gun = engine.create_object("Gun");
        gun.transform().set_parent(&turret.transform(), false);
        // With the hull at y = 1 the gun sits at 1 + 1 + 0.2 = 2.2, below the 3 m tops of the
        // walls the tests build, so those walls are real cover.
        gun.transform().set_local_position({0, 0.2f, 1});
        auto& weapons = engine.create_object("Weapons");
        weapons.transform().set_parent(&hull.transform(), false);
        launcher = &weapons.add_component<WeaponLauncher>();
        launcher->danyaoshu = 100;
        launcher->Ammo = launcher->AmmoMax = 1000;
        weapons.add_component<WeaponController>().WeaponLauncher = launcher;
        tank = &hull.add_component<Tank>();
        tank->Turret = &turret;
        tank->MainGun = &gun;
        tank->TurnSpeed = 40;
        // The fields set after this call, here and in the tests, still count at the start of the
        // AI, because that comes with the next tick.
        TankAI& ai = hull.add_component<TankAI>();
        // Without this assignment no companion is made and the tank has no path to follow.
        if (with_navigator) {
            const zk::GameObject* shape = engine.find_template("TankNavigator");
            // ASSERT cannot be used in a function that returns a value, so the failure is only
            // recorded and the check below keeps a missing template from being dereferenced.
            EXPECT_NE(shape, nullptr);
            if (shape)
                ai.Navigator = const_cast<NavigatorInstance*>(shape->get_component<NavigatorInstance>());
        }
        return ai;
    }

    // Declared before the engine, which takes its directory, and therefore destroyed after it.
    zk::test::TempContent content;
    zk::Engine engine{zk::EngineConfig{content.dir(), 7, true}};
    // Both are set by ai_tank, belong to the engine and point into the tank built last.
    Tank* tank = nullptr;
    WeaponLauncher* launcher = nullptr;
};

TEST_F(TankAITest, TargetIsTheNearestTaggedObjectOfTheLastTagWithCandidates) {
    TankAI& ai = ai_tank({0, 1, 0}, false);
    ai.game_object().tag = "Enemy"; // its own tag never makes it its own target
    solid("FarEnemy", {0, 1, 30}, "Enemy", 16);
    auto& near_enemy = solid("NearEnemy", {0, 1, -12}, "Enemy", 16);
    auto& far_tower = solid("FarTower", {25, 1, 0}, "Tower", 17);
    auto& near_tower = solid("NearTower", {-18, 1, 0}, "Tower", 17);

    struct Case {
        std::vector<std::string> tags;
        zk::GameObject* expected;
    };
    // A later tag replaces the result of an earlier one only if it has candidates. Enemy then
    // Tower gives the tower at 18 m over the enemy at 12 m, while Tower then Nobody keeps the
    // tower. The last case also shows that a target left from the previous search is cleared.
    const Case cases[] = {
        {{"Enemy"}, &near_enemy},
        {{"Enemy", "Tower"}, &near_tower}, // the last tag wins, though Enemy has a nearer one
        {{"Tower", "Enemy"}, &near_enemy},
        {{"Tower", "Nobody"}, &near_tower},
        {{"Nobody"}, nullptr},
    };
    for (const auto& c : cases) {
        ai.TargetTag = c.tags;
        ai.SearchTarget();
        EXPECT_EQ(ai.currentTarget.get(), c.expected) << c.tags.front() << " (" << c.tags.size() << " tags)";
    }
    engine.destroy(near_tower);
    // The destroyed tower leaves the search with this tick, so the tower at 25 m is the next
    // answer.
    engine.tick(kDt);
    ai.TargetTag = {"Tower"};
    ai.SearchTarget();
    EXPECT_EQ(ai.currentTarget.get(), &far_tower) << "a destroyed object is skipped";
}

TEST_F(TankAITest, LineOfSightReachesExactlyFireDistanceAndStopsAtCover) {
    TankAI& ai = ai_tank({0, 1, 0}, false);
    auto& enemy = solid("Enemy", {0, 1, 20}, "Enemy", 16);
    ai.currentTarget = &enemy;
    engine.tick(kDt);
    struct Case {
        float distance;
        bool wall;
        bool visible;
    };
    // The tank keeps its default FireDistance, and the range includes its end: 20 is seen, 20.01
    // is not. The wall case has to come last because the wall stays; at 12 m the target is in
    // range, but the wall from z = 5.5 to 6.5 lies between.
    const Case cases[] = {{20, false, true}, {19, false, true}, {20.01f, false, false}, {12, true, false}};
    for (const auto& c : cases) {
        enemy.transform().set_position({0, 1, c.distance});
        if (c.wall) static_wall({0, 1.5f, 6}, {6, 3, 1});
        engine.tick(kDt);
        EXPECT_EQ(ai.CanSeeTarget(), c.visible) << "at " << c.distance << (c.wall ? " behind a wall" : "");
    }
}

TEST_F(TankAITest, SightIsTracedEveryFewFramesAndAtOnceForANewTargetOrOneComeIntoRange) {
    // The tank decides by SeesTarget: the range every frame, the line itself every
    // kSightInterval calls, at once when the target changes or comes into range.
    TankAI& ai = ai_tank({0, 1, 0}, false);
    ai.set_enabled(false); // only the calls below ask
    // The disabled AI does not run its own frames, so the test hands it the tank.
    ai.tank = tank;
    auto& enemy = solid("Enemy", {0, 1, 15}, "Enemy", 16);
    auto& other = solid("Other", {15, 1, 0}, "Enemy", 16);
    ai.currentTarget = &enemy;
    engine.tick(kDt); // the new bodies are in the physics world after its first step
    engine.tick(kDt);
    EXPECT_TRUE(ai.SeesTarget()) << "a new target is traced at once";
    static_wall({0, 1.5f, 7}, {6, 3, 1});
    engine.tick(kDt);
    // The call above has just traced a clear line, and that answer is reused for kSightInterval -
    // 1 calls before the next trace finds the wall. With an interval of 5, four calls would still
    // say true and the fifth false. The limit in the loop ends it even if the wall is never
    // noticed.
    int stale = 0;
    while (ai.SeesTarget() && stale <= TankAI::kSightInterval) ++stale;
    EXPECT_EQ(stale, TankAI::kSightInterval - 1) << "the wall is seen at the next trace";
    EXPECT_FALSE(ai.CanSeeTarget());

    ai.currentTarget = &other;
    EXPECT_TRUE(ai.SeesTarget()) << "another target is traced at once";
    other.transform().set_position({25, 1, 0});
    engine.tick(kDt);
    EXPECT_FALSE(ai.SeesTarget()) << "out of range at once";
    other.transform().set_position({15, 1, 0});
    static_wall({7, 1.5f, 0}, {1, 3, 6});
    engine.tick(kDt);
    EXPECT_FALSE(ai.SeesTarget()) << "back in range: traced at once, behind the new wall";
}

TEST_F(TankAITest, PatrolPointsLieOnTheGroundOrStay1000UnitsUpAboveAHole) {
    engine.tick(kDt);
    EXPECT_NEAR(TankAI::GroundBelow({10, 1001, 10}).y, 0, 1e-3f);
    // The ground reaches only to x = 120, so nothing lies below this point and it comes back
    // unchanged.
    const zk::Vec3 hole(200, 1001, 0);
    EXPECT_EQ(TankAI::GroundBelow(hole), hole);
}

TEST_F(TankAITest, FindsTheEnemyDrivesAroundCoverLaysItsGunAndFiresOnlyWhenLaidAndInSight) {
    // A wall 2 m thick and 24 m long between the tanks.
    static_wall({0, 1.5f, 0}, {2, 3, 24});
    TankAI& ai = ai_tank({-20, 1, 0}, true);
    // The tanks start 40 m apart, so with a range of 16 the AI must get to x = 4 or beyond before
    // it may fire. That forces the drive round the wall, which fills x from -1 to 1 and z from -12
    // to 12.
    ai.FireDistance = 16;
    ai.PatrolDurationMax = 4;
    auto& enemy = solid("RedTank", {20, 1, 0}, "Enemy", LayerManager::LayerOf(Team::Red));
    engine.tick(kDt);
    ASSERT_TRUE(ai.navigator) << "the companion is made from its template at start";
    NavigatorInstance& companion = *ai.navigator;
    EXPECT_EQ(companion.Owner.get(), &ai.game_object());
    ASSERT_TRUE(companion.Navigator);
    EXPECT_FLOAT_EQ(companion.Navigator->speed, tank->TankSpeed);
    EXPECT_EQ(tank->weapon->TargetTag, ai.TargetTag);

    int shots = 0, went_into_wall = 0;
    float widest = 0;
    // Runs for at most one simulated minute and stops early after five shots.
    for (int i = 0; i < 60 * 60 && shots < 5; ++i) {
        const int before = launcher->Ammo;
        engine.tick(kDt);
        const zk::Vec3 p = tank->transform().position();
        widest = std::max(widest, std::abs(p.z));
        if (std::abs(p.x) < 1 && std::abs(p.z) < 12) ++went_into_wall;
        // A drop in ammunition within one tick marks a shot, so sight and aim are checked in the
        // state at the end of the frame that fired.
        if (launcher->Ammo < before) {
            ++shots;
            EXPECT_TRUE(ai.CanSeeTarget()) << "fired without a line of sight at frame " << i;
            EXPECT_LT(tank->AimingAngle, 5) << "fired before the gun was laid at frame " << i;
        }
    }
    EXPECT_EQ(ai.currentTarget.get(), &enemy);
    EXPECT_GT(shots, 0);
    EXPECT_EQ(went_into_wall, 0);
    EXPECT_GT(widest, 12) << "the path leads round the end of the wall";
    EXPECT_GT(tank->transform().position().x, 0) << "it crossed to the enemy's side";

    engine.destroy(ai.game_object());
    // Taken before the next tick, while the companion still exists. Two ticks follow, leaving time
    // for the tank to go and then for the companion to notice.
    zk::Ref<zk::GameObject> companion_go(&companion.game_object());
    engine.tick(kDt);
    engine.tick(kDt);
    EXPECT_FALSE(companion_go) << "the companion removes itself once its tank is gone";
}

TEST_F(TankAITest, AManoeuvreOfLengthZeroIsReplannedOnTheVeryNextFrame) {
    TankAI& ai = ai_tank({0, 1, 0}, false);
    auto& red = solid("RedTank", {0, 1, 10}, "Enemy", LayerManager::LayerOf(Team::Red));
    ai.currentTarget = &red;
    struct Case {
        int duration_max;
        bool replans_each_frame;
    };
    // The length is drawn in whole seconds from 0 up to but not including the maximum, so 1 always
    // gives 0 and 20 gives 0 to 19.
    for (const Case c : {Case{1, true}, Case{20, false}}) {
        ai.PatrolDurationMax = c.duration_max;
        // Clearing state and time drops the plan of the previous case, so the next tick plans with
        // the new maximum.
        ai.aiMoveState = 0;
        ai.aiTime = 0;
        engine.tick(kDt);
        int changes = 0;
        for (int i = 0; i < 20; ++i) {
            const zk::Vec3 goal = ai.positionAround;
            engine.tick(kDt);
            if (ai.positionAround != goal) ++changes;
        }
        if (c.replans_each_frame) {
            EXPECT_EQ(changes, 20);
            EXPECT_EQ(ai.aiMoveState, 0) << "the plan ends in the frame it was made";
        } else {
            // The 20 frames last a third of a second, less than the shortest plan that is not
            // zero, so only a draw of 0 s can add a change.
            EXPECT_LE(changes, 1) << "a plan of up to 19 s is kept (unless drawn as 0 s)";
        }
        // The goal is drawn in a square around the target, up to FireDistance away on x and on z,
        // at the target's height.
        const zk::Vec3 off = ai.positionAround - red.transform().position();
        EXPECT_LE(std::abs(off.x), ai.FireDistance);
        EXPECT_LE(std::abs(off.z), ai.FireDistance);
        EXPECT_FLOAT_EQ(off.y, 0);
    }
}

TEST_F(TankAITest, WithoutACompanionItAimsAndFiresButNeverDrives) {
    TankAI& ai = ai_tank({0, 1, 0}, false);
    solid("RedTank", {0, 1, 10}, "Enemy", LayerManager::LayerOf(Team::Red));
    int shots = 0;
    for (int i = 0; i < 60 * 30; ++i) {
        const int before = launcher->Ammo;
        engine.tick(kDt);
        if (launcher->Ammo < before) ++shots;
    }
    EXPECT_GT(shots, 0);
    // Exact equality is fair here, since physics does not push a kinematic hull and any driving
    // would change the position.
    EXPECT_EQ(tank->transform().position(), zk::Vec3(0, 1, 0));
    EXPECT_FALSE(ai.navigator);
}

} // namespace

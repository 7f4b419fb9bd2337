// The target range as the player meets it: the scene builds from the real content, the
// crew panel is wired to the tank's stations, the targets stand or shuttle, and shelling
// the war factory until it falls wins the range.

#include "engine/core/engine.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/cameras/camera_follow.hpp"
#include "game/weapons/crew_stations.hpp"
#include "game/weapons/warfactory.hpp"

#include <gtest/gtest.h>

namespace {

constexpr float kDt = 1.0f / 120;

class TargetRange : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        // A static that survives the engine; reset so that the 1 expected after the win was set
        // during that test.
        Warfactory::tongguan = 0;
        auto error = engine.load_scene_now("TargetRange");
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // scene that is only half loaded.
        ASSERT_FALSE(error) << error->text();
    }
    void run(float seconds) {
        // The slack keeps rounding from adding a step: run(0.5f) makes 60.
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }
    // A path that is not found gives a point far outside the range instead of a null access.
    zk::Vec3 at(const char* path) {
        zk::GameObject* go = engine.find(path);
        return go ? go->transform().position() : zk::Vec3(-1e6f);
    }
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
};

} // namespace

TEST_F(TargetRange, BuildsAndRunsWithTheCrewPanelWired) {
    // Both positions are taken before time runs, to be compared after five seconds.
    const zk::Vec3 target0 = at("Targets/Target0");
    const zk::Vec3 mover = at("Targets/MovingTarget");
    run(5);
    EXPECT_EQ(engine.scene_name(), "TargetRange");
    auto* controls = engine.find_object_of_type<TankController>();
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(controls->TargetTank) << "the controller adopts the player's tank";
    EXPECT_EQ(&controls->TargetTank->game_object(), engine.find("PlayerTank"));

    const char* const stations[] = {"PlayerTank/Turret/LoaderStation", "PlayerTank/DriverStation",
                                    "PlayerTank/Turret/GunnerStation"};
    // Same order as the stations above, since one index pairs a station with its row.
    const char* const rows[] = {"Canvas/UI/Crew/Loader", "Canvas/UI/Crew/Driver",
                                "Canvas/UI/Crew/Gunner"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(stations[i]);
        zk::GameObject* go = engine.find(stations[i]);
        ASSERT_NE(go, nullptr);
        auto* s = go->get_component<CrewStation>();
        ASSERT_NE(s, nullptr);
        const std::string row = rows[i];
        EXPECT_EQ(s->fillimage.get(), engine.find(row + "/Bar")->get_component<zk::Image>());
        EXPECT_EQ(s->jiashiyuantext.get(), engine.find(row + "/State")->get_component<zk::Text>());
        EXPECT_EQ(s->shoushang.get(), engine.find(row + "/Effect")->get_component<zk::Text>());
        ASSERT_TRUE(s->yuyin);
        EXPECT_EQ(s->yuyin->path(), row + "/Alert");
        EXPECT_EQ(s->jiashitupian.get(), engine.find(row + "/Portrait"));
        EXPECT_EQ(s->TankController.get(), controls);
        EXPECT_FALSE(s->isStartTimer);
        EXPECT_EQ(s->fill, 0) << "nothing of the tank itself or the ground enters a station";
    }
    // Compared without tolerance: the target must not have moved at all.
    EXPECT_EQ(at("Targets/Target0"), target0) << "a target tank's AI is off";
    // This is the distance from the starting point, not the path covered, so a shuttle that is
    // just back at its start would fail.
    EXPECT_GT(zk::distance(at("Targets/MovingTarget"), mover), 20.0f);
    EXPECT_EQ(engine.find("WarFactory")->get_component<Warfactory>()->HP, 300);
}

TEST_F(TargetRange, ShellingTheWarFactoryUntilItFallsWinsTheRange) {
    engine.destroy(*engine.find("Targets")); // clear the line of fire
    run(1);
    // The view (and with it the gun) levelled, as a player would with the mouse.
    engine.find_object_of_type<CameraFollow>()->y = 0;
    run(0.5f);
    // Set once and never released, so the gun fires again whenever it is ready.
    engine.input.set_key("Space", true);
    // The factory is removed during the loop, and a Ref then reads as empty where a plain pointer
    // would dangle.
    const zk::Ref<Warfactory> factory = engine.find("WarFactory")->get_component<Warfactory>();
    int hits = 0;
    // At most 4800 steps, 40 s of play; the change of scene ends the loop earlier.
    for (int frame = 0; frame < 40 * 120 && engine.scene_name() == "TargetRange"; ++frame) {
        // A removed factory reads 0.
        const int before = factory ? factory->HP : 0;
        engine.tick(kDt);
        // A drop in health within one step counts as one hit, and the final shell counts too,
        // because the removed factory reads 0.
        if ((factory ? factory->HP : 0) < before) ++hits;
    }
    // At 60 a shell, 300 points need five hits; at 40 they need eight.
    EXPECT_GE(hits, 5) << "40..60 a shell against 300 hit points";
    EXPECT_EQ(Warfactory::tongguan, 1);
    EXPECT_EQ(engine.scene_name(), "Gameover");
}

TEST_F(TargetRange, TheMineAndTheFireZoneHurtThePlayersTank) {
    run(1);
    Tank* tank = engine.find_object_of_type<TankController>()->TargetTank.get();
    ASSERT_NE(tank, nullptr);
    ASSERT_EQ(tank->HP, 1000);
    const zk::Ref<zk::GameObject> mine = engine.find("Mine");
    // Places the tank directly instead of driving it, 0.9 above the given point.
    auto move_to = [&](zk::Vec3 p) { tank->transform().set_position(p + zk::Vec3(0, 0.9f, 0)); };
    move_to(at("Mine"));
    engine.tick(kDt);
    // The second step gives the mine a chance to go off again: one blast takes 1000 to 800, two
    // would take more.
    engine.tick(kDt);
    EXPECT_EQ(tank->HP, 800) << "the mine goes off once";
    EXPECT_FALSE(mine);
    move_to(at("FireZone"));
    // Sixty steps at 1 each take 800 to about 740; the tolerance of 2 allows for a step more or
    // less on entering.
    for (int i = 0; i < 60; ++i)
        engine.tick(kDt);
    EXPECT_NEAR(tank->HP, 740, 2) << "1 a frame while in the zone";
    move_to({0, 0, 10}); // clear of both
    const int left = tank->HP;
    // Another 60 steps would cost about 60 points if the zone still held the tank, so equal health
    // proves it has let go.
    run(0.5f);
    EXPECT_EQ(tank->HP, left);
    EXPECT_EQ(engine.scene_name(), "TargetRange");
}

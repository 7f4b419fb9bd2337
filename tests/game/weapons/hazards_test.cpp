/*
 * Checks three proximity hazards against a tank with 1000 hit points: a zone that hurts
 * repeatedly, a mine that goes off once and a trigger that removes an object after a delay. Each
 * test ticks the engine with the tank out of range, then moves it into range and ticks again, so
 * both sides of the distance are seen. The hazards spawn copies of one hidden object, and counting
 * the active copies tells how often they fired.
 */
#include "engine/core/engine.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/weapons/hazards.hpp"

#include <gtest/gtest.h>

namespace {

constexpr float kDt = 1.0f / 100;

/// The player's tank (named "62", as the mine expects) found through the controls.
class Hazards : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        auto& go = engine.create_object("62");
        tank = &go.add_component<Tank>();
        tank->HP = 1000;
        controls = &engine.create_object("Controls").add_component<TankController>();
        engine.tick(kDt);
        controls->TargetTank = tank;
        fx = &engine.create_object("Fx");
        fx->set_active(false);
    }
    // The hidden original is also named "Fx"; the active_self check keeps it out of the count.
    int effects() const {
        int n = 0;
        for (auto& go : engine.objects())
            if (go->name == "Fx" && go->active_self() && !go->destroyed()) ++n;
        return n;
    }
    void place(zk::Vec3 at) { tank->transform().set_position(at); }
    zk::Engine engine{zk::EngineConfig{}};
    Tank* tank = nullptr;
    TankController* controls = nullptr;
    zk::GameObject* fx = nullptr;
};

// At distance 8 nothing happens within the range of 5. At 5, three ticks take 100 each, 1000 to
// 700, and leave one effect per tick.
TEST_F(Hazards, ADamageZoneHurtsEveryFrameTheTankStaysInRange) {
    auto& zone = engine.create_object("Zone");
    auto& z = zone.add_component<juliBoom>();
    z.Player = &tank->game_object();
    z.target = &zone;
    z.baozhajuli = 5;
    z.Effect = fx;
    place({0, 0, 8});
    for (int i = 0; i < 3; ++i)
        engine.tick(kDt);
    EXPECT_EQ(tank->HP, 1000);
    place({0, 0, 5}); // exactly at the trigger distance counts
    for (int i = 0; i < 3; ++i)
        engine.tick(kDt);
    EXPECT_EQ(tank->HP, 700);
    EXPECT_EQ(effects(), 3);
    EXPECT_TRUE(tank->game_object().active_self()) << "hazards never start the tank's death";
}

// The tank starts 20 away and then stands 2 away, inside the range of 3. The second tick there
// shows that the 300 points are taken once only.
TEST_F(Hazards, AMineGoesOffOnceWhenThePlayerComesNear) {
    auto& mine = engine.create_object("Mine");
    mine.transform().set_position({0, 0, 20});
    auto& m = mine.add_component<objectBoom>();
    m.target = &mine;
    m.baozhajuli = 3;
    m.Effect = fx;
    zk::Ref<zk::GameObject> alive = &mine;
    engine.tick(kDt);
    EXPECT_EQ(m.wanjia.get(), &tank->game_object()) << "the player object is found by its name";
    EXPECT_TRUE(alive);
    place({0, 0, 18});
    engine.tick(kDt);
    engine.tick(kDt);
    EXPECT_EQ(tank->HP, 700);
    EXPECT_EQ(effects(), 1);
    EXPECT_FALSE(alive);
}

// The tank moves from 10 away to 3 away, inside the distance of 4. The delay of 0.2 s is 20 ticks,
// so the rock still exists after 15 and is gone after 25.
TEST_F(Hazards, ARemovalTriggerRemovesItsObjectAfterTheDelay) {
    auto& rock = engine.create_object("Rock");
    auto& trigger = engine.create_object("Trigger");
    trigger.transform().set_position({0, 0, 10});
    auto& d = trigger.add_component<destroyobj>();
    d.wuti = &rock;
    d.obj = &trigger;
    d.Player = &tank->game_object();
    d.distance = 4;
    d.time = 0.2f;
    zk::Ref<zk::GameObject> r = &rock;
    for (int i = 0; i < 5; ++i)
        engine.tick(kDt);
    EXPECT_TRUE(r);
    place({0, 0, 7});
    for (int i = 0; i < 15; ++i)
        engine.tick(kDt);
    EXPECT_TRUE(r);
    for (int i = 0; i < 10; ++i)
        engine.tick(kDt);
    EXPECT_FALSE(r);
}

} // namespace

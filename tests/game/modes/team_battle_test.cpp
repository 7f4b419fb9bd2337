// The timed team battle as a scene plays it: the clock text, the side counts lowered by
// the markers of dying tanks, the loss bars, and which result scene the battle asks for.

#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/modes/team_battle.hpp"
#include "game/modes/team_blue.hpp"
#include "game/modes/team_red.hpp"
#include "game/weapons/damage_manager.hpp"
#include "game/weapons/damage_pack.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60;

struct Counts {
    int timeleft = 600;
    int red = 5;
    int blue = 5;
    bool clock_text = true;
};

class TeamBattleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        fresh();
    }

    /// A new engine on the empty team scene (each case of a table starts from here).
    void fresh() {
        scenes.clear();
        engine.reset();
        content.write("scenes/scenes.json", R"({"scenes": [{"name": "Team", "file": "team.json"},
            {"name": "Gameover", "file": "empty.json"}, {"name": "gameover_shibai", "file": "empty.json"}]})");
        content.write("scenes/team.json", R"({"objects": []})");
        content.write("scenes/empty.json", R"({"objects": []})");
        engine = std::make_unique<zk::Engine>(zk::EngineConfig{content.dir()});
        ASSERT_FALSE(engine->load_scene_now("Team"));
        engine->on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Scene)
                scenes.push_back({e.text, engine->time.time});
        };
    }

    /// The controller with its texts and bars as children, so keeping its object across
    /// loads keeps them all.
    TeamBattle& build(const Counts& c) {
        zk::GameObject& go = engine->create_object("TeamBattle");
        TeamBattle& b = go.add_component<TeamBattle>();
        b.timeleft = c.timeleft;
        b.red = c.red;
        b.blue = c.blue;
        auto text = [&](const char* name) {
            zk::GameObject& t = engine->create_object(name);
            t.transform().set_parent(&go.transform(), false);
            return &t.add_component<zk::Text>();
        };
        auto bar = [&](const char* name) {
            zk::GameObject& t = engine->create_object(name);
            t.transform().set_parent(&go.transform(), false);
            zk::Image& image = t.add_component<zk::Image>();
            image.type = zk::ImageType::Filled;
            return &image;
        };
        b.blueText = text("BlueText");
        b.redText = text("RedText");
        if (c.clock_text) b.textField = text("Clock");
        b.Bluefillimage = bar("BlueBar");
        b.redfillimage = bar("RedBar");
        battle = &b;
        return b;
    }

    /// A tank of one side: a full Tank or a bare hit-point keeper, carrying its marker.
    zk::GameObject& tank(bool red_side, int weight, bool full_tank) {
        zk::GameObject& go = engine->create_object(red_side ? "RedTank" : "BlueTank");
        if (full_tank)
            go.add_component<Tank>();
        else
            go.add_component<DamageManager>();
        if (red_side)
            go.add_component<TeamRed>().red = weight;
        else
            go.add_component<TeamBlue>().blue = weight;
        return go;
    }

    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine->tick(kDt);
    }
    std::string first_scene() const { return scenes.empty() ? "" : scenes.front().name; }

    struct SceneLoad {
        std::string name;
        double time;
    };
    zk::test::TempContent content;
    std::unique_ptr<zk::Engine> engine;
    std::vector<SceneLoad> scenes;
    zk::Ref<TeamBattle> battle;
};

TEST_F(TeamBattleTest, ClockShowsWholeMinutesAndTwoDigitSecondsOncePerSecond) {
    struct Case {
        int start;
        const char* first;
        const char* after_one_second;
    };
    const Case cases[] = {
        {600, "10m:00s", "9m:59s"}, {65, "1m:05s", "1m:04s"}, {59, "0m:59s", "0m:58s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        fresh();
        TeamBattle& b = build({c.start});
        engine->tick(kDt);
        EXPECT_EQ(b.textField->text, c.first);
        run(0.9f);
        EXPECT_EQ(b.textField->text, c.first) << "a step lasts one second";
        run(0.2f);
        EXPECT_EQ(b.textField->text, c.after_one_second);
        EXPECT_EQ(b.timeleft, c.start - 1);
    }
}

TEST_F(TeamBattleTest, ClockEndsOneSecondAfterShowingZeroAndTheCountsDecide) {
    build({2, /*red*/ 2, /*blue*/ 3});
    // Kept across the result load so the clock can be watched to its end.
    engine->keep_across_loads(battle->game_object());
    std::vector<std::string> shown;
    double ended_at = -1;
    while (engine->time.time < 6) {
        engine->tick(kDt);
        const std::string& now = battle->textField->text;
        if (shown.empty() || shown.back() != now) shown.push_back(now);
        if (ended_at < 0 && battle->timeleft < 0) ended_at = engine->time.time;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0m:02s", "0m:01s", "0m:00s"}));
    EXPECT_EQ(battle->timeleft, -1) << "the routine ended after its last step";
    EXPECT_NEAR(ended_at, 3, 2 * kDt);
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.front().name, "Gameover") << "Blue 3 against Red 2 at expiry";
    // The clock steps after the frame's update, so the request comes in the next frame.
    EXPECT_NEAR(scenes.front().time, 2 + kDt, 2 * kDt) << "requested once the clock reads 0";
}

TEST_F(TeamBattleTest, WithoutClockTextTimeStandsStillAndOnlyRedsCountEndsTheBattle) {
    TeamBattle& b = build({/*timeleft*/ 3, 5, 5, /*clock_text*/ false});
    zk::GameObject& blue = tank(false, 5, false);
    zk::GameObject& red = tank(true, 5, false);
    run(5);
    EXPECT_EQ(b.timeleft, 3);
    zk::send_message(blue, "ApplyDamage", 100);
    run(1);
    EXPECT_EQ(b.blue, 0);
    EXPECT_TRUE(scenes.empty()) << "Blue at 0 does not end the battle";
    zk::send_message(red, "ApplyDamage", 100);
    engine->tick(kDt);
    EXPECT_EQ(first_scene(), "Gameover");
}

TEST_F(TeamBattleTest, ResultSceneRequestedFromTheCountsAndTheClock) {
    struct Case {
        Counts counts;
        const char* scene; // "" for no request
    };
    const Case cases[] = {
        {{600, 0, 0}, "Gameover"},      // Red gone before expiry wins even with Blue gone too
        {{600, -2, 4}, "Gameover"},     // counts may be below zero
        {{0, 2, 3}, "Gameover"},        // expiry, Blue ahead
        {{0, 3, 2}, "gameover_shibai"}, // expiry, Red ahead
        {{0, 2, 2}, "gameover_shibai"}, // tie: victory is asked first, the later defeat wins
        {{600, 1, 0}, ""},              // Blue gone alone ends nothing
        {{600, 5, 5}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "timeleft " << c.counts.timeleft << " red "
                                        << c.counts.red << " blue " << c.counts.blue);
        fresh();
        build(c.counts);
        run(0.1f);
        EXPECT_EQ(first_scene(), c.scene);
    }
}

TEST_F(TeamBattleTest, BarsFillWithLossesOfFiveAndTextsShowTheCounts) {
    struct Case {
        int blue, red;
        float blue_fill, red_fill;
    };
    const Case cases[] = {{5, 5, 0, 0}, {3, 4, 0.4f, 0.2f}, {-1, 7, 1.2f, -0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blue " << c.blue << " red " << c.red);
        fresh();
        TeamBattle& b = build({600, c.red, c.blue});
        engine->tick(kDt);
        EXPECT_FLOAT_EQ(b.Bluefillimage->fill_amount, c.blue_fill);
        EXPECT_FLOAT_EQ(b.redfillimage->fill_amount, c.red_fill);
        EXPECT_EQ(b.blueText->text, std::to_string(c.blue));
        EXPECT_EQ(b.redText->text, std::to_string(c.red));
    }
}

TEST_F(TeamBattleTest, DyingTankLowersItsSideByItsMarkersWeight) {
    struct Case {
        bool red_side;
        int weight;
        bool full_tank; // a Tank hit by a damage pack, else a bare keeper hit by an amount
        int damage;
        int blue, red;
    };
    const Case cases[] = {
        {true, 2, true, 100, 5, 3},
        {false, 2, false, 100, 3, 5},
        {false, 1, true, 150, 4, 5},
        {true, 1, true, 60, 5, 5}, // survives: no death, no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.red_side ? "red" : "blue") << " weight " << c.weight
                                        << " damage " << c.damage);
        fresh();
        TeamBattle& b = build({});
        zk::GameObject& go = tank(c.red_side, c.weight, c.full_tank);
        engine->tick(kDt);
        if (c.full_tank)
            zk::send_message(go, "ApplyDamage", DamagePack{c.damage, 0, nullptr});
        else
            zk::send_message(go, "ApplyDamage", c.damage);
        EXPECT_EQ(b.blue, c.blue);
        EXPECT_EQ(b.red, c.red);
    }
}

TEST_F(TeamBattleTest, MarkersFindTheControllerAtStartAndDoNothingWithoutOne) {
    zk::GameObject& lone_red = tank(true, 1, true);
    zk::GameObject& lone_blue = tank(false, 1, true);
    engine->tick(kDt);
    EXPECT_FALSE(lone_red.get_component<TeamRed>()->red2);
    zk::send_message(lone_red, "ApplyDamage", DamagePack{100, 0, nullptr});
    zk::send_message(lone_blue, "ApplyDamage", DamagePack{100, 0, nullptr});
    engine->tick(kDt);
    EXPECT_EQ(engine->find("RedTank"), nullptr) << "the tank itself still dies";

    TeamBattle& b = build({});
    zk::GameObject& red = tank(true, 1, true);
    zk::GameObject& blue = tank(false, 1, true);
    engine->tick(kDt);
    EXPECT_EQ(red.get_component<TeamRed>()->red2.get(), &b);
    EXPECT_EQ(blue.get_component<TeamBlue>()->blue2.get(), &b);
}

} // namespace

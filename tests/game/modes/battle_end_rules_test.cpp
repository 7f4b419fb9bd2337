// The rules that end a battle and the result screen's counters: the defeat countdown,
// the annihilation target, the run-wide victory and defeat counts, and the grade.

#include "engine/ui/graphic.hpp"
#include "game/battle/tank_game.hpp"
#include "game/modes/fail.hpp"
#include "game/modes/jianmiezhan.hpp"
#include "game/modes/pingfen.hpp"
#include "game/modes/timeleft.hpp"
#include "game/modes/victory.hpp"
#include "rules_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

using zk_test::RulesFixture;

// Checks the battle-ending components one at a time: each test builds a RulesFixture, adds a
// component to a bare object, sets its public fields, advances frames and reads the scene loads
// the fixture recorded. The score and the victory, defeat and grade counters are statics that
// outlive a fixture. Tests therefore compare counters with a value taken beforehand, and those
// that set the score put it back to 0 at the end. Fields have to be set before the first tick,
// when the components start to use them.
TEST(DefeatCountdown, ShowsEachSecondAndLosesOneSecondAfterZero) {
    struct Case {
        int start;
        const char* first_text; // after the first frame
        double defeat_at;       // game time of the defeat scene's load
    };
    const Case cases[] = {
        {10, "10", 11.0},
        {3, "3", 4.0},
        {0, "0", 1.0},          // shows 0, loses a second later
        {-1, "游戏结束!", 0.0}, // below 0: lost at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        RulesFixture f;
        zk::GameObject& go = f.object("Countdown");
        zk::Text& text = go.add_component<zk::Text>();
        timeleft& count = go.add_component<timeleft>();
        count.timeLeft = c.start;
        // The field takes the object that carries the Text, not the Text itself; here the
        // countdown and its text share one object.
        count.textField = &go;
        f.tick();
        // With a start of -1 the defeat has already been requested by the first tick, so there is
        // no waiting period to check.
        if (c.defeat_at > 0) {
            EXPECT_EQ(text.text, c.first_text);
            // For a start of 10 this runs to about 10.5 s: the text already reads 0, but the
            // defeat is not due until 11. The further second then passes that moment.
            f.run(static_cast<float>(c.defeat_at) - 0.5f);
            EXPECT_TRUE(f.loads.empty()) << "no defeat half a second early";
            EXPECT_EQ(text.text, "0");
            f.run(1.0f);
        }
        // Exactly one load is expected although the run goes on for half a second after the defeat
        // was due.
        ASSERT_EQ(f.loads.size(), 1u);
        EXPECT_EQ(f.loads[0].name, "gameover_shibai");
        // The tolerance of one and a half frames allows for the count noticing the moment only on
        // a frame.
        EXPECT_NEAR(f.loads[0].time, c.defeat_at, 1.5 * RulesFixture::kDt);
    }
}

TEST(DefeatCountdown, ThePausedBattleStopsTheCount) {
    RulesFixture f;
    zk::GameObject& go = f.object("Countdown");
    zk::Text& text = go.add_component<zk::Text>();
    timeleft& count = go.add_component<timeleft>();
    count.timeLeft = 2;
    count.textField = &go;
    f.run(1.5f);
    f.engine->time.time_scale = 0;
    // From 2 the defeat would come at 3 s of game time, so ten more seconds would be far past it
    // if the count ignored the time scale.
    f.run(10);
    EXPECT_EQ(text.text, "1");
    EXPECT_TRUE(f.loads.empty());
}

TEST(Annihilation, TheTargetIsMetByTheScoreAndTheBarShowsTheFraction) {
    struct Case {
        float target;
        int score;
        float fill;
        bool won;
    };
    // The fill is score divided by target and is not capped, so 5 of 2 gives 2.5.
    const Case cases[] = {
        {2, 0, 0.0f, false}, {2, 1, 0.5f, false},
        {2, 2, 1.0f, true},  {2, 5, 2.5f, true}, // above the target: still requested
        {0, 0, 1.0f, true}, // a target of 0 is met at once; the fill is full, not 0/0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " of " << c.target);
        RulesFixture f;
        zk::GameObject& go = f.object("Rule");
        zk::GameObject& bar_object = f.object("Bar");
        // A won battle loads the result scene in the same frame; the bar outlives it
        // so that its fill can still be read.
        f.engine->keep_across_loads(bar_object);
        zk::Image& bar = bar_object.add_component<zk::Image>();
        jianmiezhan& rule = go.add_component<jianmiezhan>();
        rule.rentoushu = c.target;
        rule.rentou = &bar;
        // The score is a static that the rule reads during the tick, so it is set before the tick.
        TankGame::PlayerScore = c.score;
        f.tick();
        EXPECT_FLOAT_EQ(bar.fill_amount, c.fill);
        // first_load gives an empty string when nothing was loaded, which stands for "not won"
        // here.
        EXPECT_EQ(f.first_load(), c.won ? "GameOver" : "");
    }
    TankGame::PlayerScore = 0;
}

TEST(Annihilation, TheSecondKillWinsAndTheRequestRepeatsUntilTheSceneChanges) {
    RulesFixture f;
    // Neither target nor bar is set, so this also covers the component's own defaults: a target
    // that two kills reach and one does not, and a rule that works without a bar.
    jianmiezhan& rule = f.object("Rule").add_component<jianmiezhan>();
    TankGame::PlayerScore = 0;
    f.tick();
    TankGame::PlayerScore += 1; // first kill
    f.run(1);
    EXPECT_TRUE(f.loads.empty());
    TankGame::PlayerScore += 1; // second kill
    // Kept across the load, so the rule sees the frame after the load as well.
    f.engine->keep_across_loads(rule.game_object());
    f.tick();
    f.tick();
    // One load per tick shows that the rule does not remember having won; it asks again on each
    // frame in which the score still meets the target.
    ASSERT_EQ(f.loads.size(), 2u);
    EXPECT_EQ(f.loads[0].name, "GameOver");
    EXPECT_EQ(f.loads[1].name, "GameOver");
    TankGame::PlayerScore = 0;
}

TEST(ResultCounters, VictoryAndDefeatScreensCountEveryShowingInTheRun) {
    // Other tests in the same process may have raised these counters, so only the difference is
    // compared.
    const int victories = Victory::shengli, defeats = Fail::ShiBai;
    for (int screen = 0; screen < 2; ++screen) {
        RulesFixture f;
        f.object("Victory").add_component<Victory>();
        f.tick();
        // The second tick tells counting per showing from counting per frame: two screens of two
        // frames must add 2, not 4.
        f.tick();
    }
    {
        RulesFixture f;
        f.object("Fail").add_component<Fail>();
        f.tick();
    }
    EXPECT_EQ(Victory::shengli - victories, 2);
    EXPECT_EQ(Fail::ShiBai - defeats, 1);
}

TEST(Rating, EachScoreGetsTheGradeOfItsBandAndItsBadge) {
    // Thresholds SSS..D = 100, 80, 60, 40, 20, 0.
    const char* const names[] = {"SSS", "S", "A", "B", "C", "D"};
    // Same order as names, so one index picks the name, the badge and the counter of a grade.
    int* const counters[] = {&pingfen::jiluSSS, &pingfen::jiluS, &pingfen::jiluA,
                             &pingfen::jiluB,   &pingfen::jiluC, &pingfen::jiluD};
    struct Case {
        int score;
        std::optional<int> grade; // index into names, none below D
    };
    // The rows sit on both sides of the band edges: 80 is still S while 79 falls to A, and 20 is C
    // while 19 is D. A score of -5 is below D's threshold of 0 and gets no grade.
    const Case cases[] = {{100, 0}, {250, 0}, {99, 1}, {80, 1}, {79, 2},           {60, 2},
                          {40, 3},  {20, 4},  {19, 5}, {0, 5},  {-5, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        RulesFixture f;
        zk::GameObject& screen = f.object("Screen");
        std::array<zk::GameObject*, 6> badges{};
        for (int i = 0; i < 6; ++i) {
            badges[i] = &f.object(names[i], &screen);
            // The badges start hidden, so one that is active after the tick was switched on by the
            // rating.
            badges[i]->set_active(false);
        }
        pingfen& rating = screen.add_component<pingfen>();
        rating.SSSfenshu = 100, rating.Sfenshu = 80, rating.Afenshu = 60;
        rating.Bfenshu = 40, rating.Cfenshu = 20, rating.Dfenshu = 0;
        rating.SSS = badges[0], rating.S = badges[1], rating.A = badges[2];
        rating.B = badges[3], rating.C = badges[4], rating.D = badges[5];
        int before[6];
        for (int i = 0; i < 6; ++i)
            before[i] = *counters[i];
        TankGame::PlayerScore = c.score;
        f.tick();
        for (int i = 0; i < 6; ++i) {
            // For a score without a grade this is false for all six, so no badge may show and no
            // counter may move.
            const bool awarded = c.grade && *c.grade == i;
            EXPECT_EQ(badges[i]->active_self(), awarded) << names[i];
            EXPECT_EQ(*counters[i] - before[i], awarded ? 1 : 0) << names[i];
        }
    }
    TankGame::PlayerScore = 0;
}

TEST(Rating, TwoBattlesOfOneGradeCountTwice) {
    const int before = pingfen::jiluA;
    for (int battle = 0; battle < 2; ++battle) {
        RulesFixture f;
        // No badges are assigned here, so the grade has to be counted without a picture to show.
        pingfen& rating = f.object("Screen").add_component<pingfen>();
        rating.SSSfenshu = 100, rating.Sfenshu = 80, rating.Afenshu = 60;
        rating.Bfenshu = 40, rating.Cfenshu = 20, rating.Dfenshu = 0;
        // 65 lies between A's threshold of 60 and S's of 80.
        TankGame::PlayerScore = 65;
        f.tick();
    }
    EXPECT_EQ(pingfen::jiluA - before, 2);
    TankGame::PlayerScore = 0;
}

} // namespace

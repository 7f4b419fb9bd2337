// The versus battle "zolvek_duikang" as the headless demo plays it: five blue tanks (the
// player's, on its autopilot, and four lighter allies) against five red ones on the versus map,
// ended by the team battle's rules, and paced so that the player's part decides it.

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/message.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/battle_demo.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_autopilot.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_hud.hpp"
#include "game/battle/tank_game.hpp"
#include "game/modes/game_over_money.hpp"
#include "game/modes/game_over_score.hpp"
#include "game/modes/team_battle.hpp"
#include "game/modes/team_blue.hpp"
#include "game/modes/team_red.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const kScene = "zolvek_duikang";

std::unique_ptr<zk::Engine> battle(uint64_t seed) {
    auto engine = std::make_unique<zk::Engine>(
        zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", seed, true});
    if (auto e = engine->load_scene_now(kScene)) {
        ADD_FAILURE() << e->text();
        return nullptr;
    }
    return engine;
}

class VersusBattle : public ::testing::Test {
  protected:
    void SetUp() override { zk::set_console_log(false); }
    void TearDown() override { zk::set_console_log(true); }
};

TEST_F(VersusBattle, EveryTankCarriesItsSideMarkerBesideItsTank) {
    auto engine = battle(1);
    ASSERT_TRUE(engine);
    TeamBattle* rules = engine->find_object_of_type<TeamBattle>();
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->blueText && rules->redText && rules->textField);
    EXPECT_TRUE(rules->Bluefillimage && rules->redfillimage);
    // "OnDead" reaches only the dying tank's own components, so each marker must sit on
    // the object whose Tank dies; the markers' weights add up to the starting counts.
    int blue = 0, red = 0;
    for (const TeamBlue* m : engine->find_objects_of_type<TeamBlue>()) {
        EXPECT_NE(m->get_component<Tank>(), nullptr) << m->game_object().name;
        blue += m->blue;
    }
    for (const TeamRed* m : engine->find_objects_of_type<TeamRed>()) {
        EXPECT_NE(m->get_component<Tank>(), nullptr) << m->game_object().name;
        EXPECT_EQ(m->game_object().tag, "Enemy") << m->game_object().name;
        red += m->red;
    }
    EXPECT_EQ(blue, rules->blue);
    EXPECT_EQ(red, rules->red);
}

TEST_F(VersusBattle, AutopilotDrivesThePlayersTankIntoTheFightAndFires) {
    auto engine = battle(1);
    ASSERT_TRUE(engine);
    TankAutopilot* pilot = engage_autopilot(*engine);
    ASSERT_NE(pilot, nullptr) << "the player's tank carries an autopilot";
    // Held by handle: the tank (and the autopilot on it) may be destroyed in the fight.
    const zk::Ref<Tank> tank = pilot->tank;
    ASSERT_TRUE(tank);
    // Shells left in all of the tank's launchers (the AI may switch the shell kind).
    auto shells = [&] {
        int n = 0;
        for (const zk::Ref<WeaponLauncher>& l : tank->weapon->WeaponLists)
            if (l) n += l->danyaoshu;
        return n;
    };
    ASSERT_TRUE(tank->weapon);
    const zk::Vec3 start = tank->transform().position();
    const int reserve = shells();
    float farthest = 0;
    int fired = 0, tilted = 0;
    for (int i = 0; i < 30 * 45 && tank; ++i) {
        engine->tick(1.0f / 30);
        if (!tank) break;
        farthest = std::max(farthest, zk::distance(start, tank->transform().position()));
        fired = reserve - shells();
        tilted += !tank->Upright();
    }
    EXPECT_EQ(tilted, 0) << "frames the hull lay tilted";
    EXPECT_GT(farthest, 15.0f) << "the hull is driven through its tracks";
    EXPECT_GT(fired, 0) << "the gun fired at the red tanks";
}

TEST_F(VersusBattle, BattlesEndInAResultSceneWithinTheClockAndRepeatForOneSeed) {
    BattleDemoOptions o;
    o.frame_time = 1.0f / 30;
    o.seconds = 660;
    for (uint64_t seed : {1u, 2u, 3u}) {
        auto engine = battle(seed);
        ASSERT_TRUE(engine);
        const BattleDemoResult r = run_battle_demo(*engine, o, nullptr);
        EXPECT_TRUE(r.autopilot);
        EXPECT_TRUE(r.result_scene == "Gameover" || r.result_scene == "gameover_shibai")
            << "seed " << seed << " ended in '" << r.result_scene << "' after " << r.time << " s";
        // The clock shows 0m:00s at 600 s; a result may follow within the next second.
        EXPECT_LE(r.time, 601.5) << "seed " << seed;
        ASSERT_FALSE(r.lines.empty());
        if (seed == 2) {
            auto again = battle(seed);
            ASSERT_TRUE(again);
            EXPECT_EQ(run_battle_demo(*again, o, nullptr).lines, r.lines) << "one seed, one battle";
        }
    }
}

/// How one versus battle ended: the scene that replaced it (empty when the time ran out
/// first) and the game time then, the battle's score and money in its last frame and what
/// the result screen's labels show.
struct Outcome {
    std::string scene;
    double time = 0;
    int score = 0, money = 0;
    std::string score_label, money_label;
    bool won() const { return scene == "Gameover"; }
};

/// Plays the versus battle of `seed` for at most `seconds`, the player's tank fighting on
/// its autopilot or standing still where it starts (no input at all).
Outcome fight(uint64_t seed, bool autopilot, double seconds) {
    auto engine = battle(seed);
    if (!engine) return {"not loaded"};
    if (autopilot && !engage_autopilot(*engine)) return {"no autopilot"};
    Outcome o;
    while (engine->time.time < seconds) {
        engine->tick(1.0f / 30);
        // The totals survive the change to the result scene (the last kill may fall in
        // the frame that requests it).
        o.score = TankGame::PlayerScore;
        o.money = TankGame::Money;
        if (engine->scene_name() != kScene) break;
    }
    o.time = engine->time.time;
    if (engine->scene_name() == kScene) return o;
    o.scene = engine->scene_name();
    engine->tick(1.0f / 30);
    if (const auto* label = engine->find_object_of_type<GameOverScore>(); label && label->ScoreText)
        o.score_label = label->ScoreText->text;
    if (const auto* label = engine->find_object_of_type<GameOverMoney>(); label && label->MoneyText)
        o.money_label = label->MoneyText->text;
    return o;
}

TEST_F(VersusBattle, AStillPlayerIsNeverCarriedToAQuickVictoryAFightingOneWinsMoreAndTheResultShowsTheBattlesFigures) {
    // The battle is paced to last minutes and to turn on what the player does: over
    // sixteen seeds the allies never win it for a player who stands still within three
    // minutes, and a player who fights (the autopilot) wins clearly more of the same
    // battles. (A fought battle is won about half the time, so six seeds were too few to
    // tell "clearly more" from luck: any change of the AI's routes moved the count.) Each
    // result screen shows the score and money the battle ended with.
    int still_wins = 0, fighting_wins = 0, fighting_score = 0;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        const Outcome still = fight(seed, false, 610);
        EXPECT_FALSE(still.won() && still.time < 180)
            << "seed " << seed << ": won standing still after " << still.time << " s";
        const Outcome fighting = fight(seed, true, 610);
        EXPECT_TRUE(fighting.scene == "Gameover" || fighting.scene == "gameover_shibai")
            << "seed " << seed << ": '" << fighting.scene << "' after " << fighting.time << " s";
        EXPECT_GE(fighting.time, 120) << "seed " << seed << ": a fought battle lasts minutes";
        std::printf("pacing: seed %d standing still '%s' at %.0f s, fighting '%s' at %.0f s, "
                    "score %d\n",
                    static_cast<int>(seed), still.scene.c_str(), still.time,
                    fighting.scene.c_str(), fighting.time, fighting.score);
        // The result screen shows the battle's own figures: a kill pays 300, and the
        // autopilot buys nothing.
        for (const Outcome* o : {&still, &fighting}) {
            if (o->scene.empty()) continue;
            EXPECT_EQ(o->score_label, std::to_string(o->score)) << "seed " << seed;
            EXPECT_EQ(o->money_label, std::to_string(o->money)) << "seed " << seed;
            EXPECT_EQ(o->money, 300 * o->score) << "seed " << seed;
        }
        fighting_score += fighting.won() ? fighting.score : 0;
        still_wins += still.won();
        fighting_wins += fighting.won();
    }
    EXPECT_GE(fighting_wins, still_wins + 4) << "the player's part decides battles";
    EXPECT_GT(fighting_score, 0) << "the victories' screens show the kills the player made";
}

TEST_F(VersusBattle, ThePlayersWreckBurnsForAMomentBeforeTheDefeatScreen) {
    auto engine = battle(1);
    ASSERT_TRUE(engine);
    for (int i = 0; i < 15; ++i)
        engine->tick(1.0f / 30);
    const auto* controls = engine->find_object_of_type<TankController>();
    ASSERT_TRUE(controls && controls->TargetTank);
    Tank& tank = *controls->TargetTank;
    const zk::Vec3 where = tank.transform().position();
    zk::GameObject* menu = engine->find_object_of_type<TankHUD>()->GameMenu.get();
    ASSERT_NE(menu, nullptr);
    zk::send_message(tank.game_object(), "ApplyDamage",
                     DamagePack{5000, 0, engine->find("Red1")});
    const double died = engine->time.time;
    bool burned = false;
    while (engine->scene_name() == kScene && engine->time.time < died + 10) {
        engine->tick(1.0f / 30);
        if (engine->scene_name() != kScene) break;
        EXPECT_FALSE(controls->TargetTank) << "the tank itself is gone";
        EXPECT_FALSE(menu->active_self()) << "no game menu over the wreck";
        const zk::GameObject* wreck = engine->find("TankWreck");
        ASSERT_NE(wreck, nullptr) << "the wreck stands at " << engine->time.time - died << " s";
        EXPECT_LT(zk::distance(wreck->transform().position(), where), 0.5f);
        if (engine->time.time < died + 0.5)
            burned |= wreck->get_component<zk::ParticleSystem>()->is_playing();
    }
    EXPECT_TRUE(burned) << "the explosion plays as the tank is lost";
    EXPECT_EQ(engine->scene_name(), "gameover_shibai");
    EXPECT_NEAR(engine->time.time - died, 3.0, 0.1) << "the defeat screen follows the moment";
}

} // namespace

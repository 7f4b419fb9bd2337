// Kill credit: the player is credited when the last hit on a dead enemy tank came
// from an object named like the player's tank.

#include "engine/core/message.hpp"

#include "damage_model_fixture.hpp"

#include <gtest/gtest.h>

namespace {

// Adds the kill credit to the fixture's enemy, along with two further shooters: one with a name of
// its own and one that shares the player tank's name.
class KillCredit : public DamageModelTest {
  protected:
    void SetUp() override {
        DamageModelTest::SetUp();
        credit = &enemy_go->add_component<TankIsDead>();
        // Score and money differ, so mixing up the two rewards would show.
        credit->ScorePlus = 3;
        credit->Money = 5;
        ai = &engine.create_object("AIShooter");
        namesake = &engine.create_object("Hero");
    }
    // Maps a case's letter to the shooter; a letter other than P or N, such as A, gives the AI
    // tank.
    zk::GameObject* by(char who) {
        switch (who) {
        case 'P':
            return &player->game_object();
        case 'N':
            return namesake;
        default:
            return ai;
        }
    }
    TankIsDead* credit = nullptr;
    zk::GameObject* ai = nullptr;
    zk::GameObject* namesake = nullptr;
};

TEST_F(KillCredit, TheLastHitDecidesByName) {
    struct Hit {
        const char* where; // "body", "weak"
        char who;          // 'P' player, 'A' an AI tank, 'N' an object named like the player's tank
        int damage;
    };
    struct Case {
        const char* what;
        std::vector<Hit> hits;
        int score, money;
    };
    // In the weak-spot case the AI's 20 leaves 80 of 100 health, so the player's 40 must count at
    // least double there to kill.
    const Case cases[] = {
        {"player kills outright", {{"body", 'P', 100}}, 3, 5},
        {"AI kill after a player hit", {{"body", 'P', 50}, {"body", 'A', 50}}, 0, 0},
        {"player kill after an AI hit", {{"body", 'A', 50}, {"body", 'P', 50}}, 3, 5},
        {"player kill through the weak spot", {{"body", 'A', 20}, {"weak", 'P', 40}}, 3, 5},
        {"a namesake counts as the player", {{"body", 'N', 100}}, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Score, money and the killed flag are static and outlive a case; without this reset a
        // reward would carry over into the next one.
        TankGame::PlayerScore = TankGame::Money = 0;
        TankIsDead::killed = false;
        // The same enemy is used again: restoring its health and the death count stands in for
        // building a new one.
        enemy->HP = 100;
        deaths->deaths = 0;
        for (const Hit& h : c.hits) {
            zk::GameObject& target =
                std::string(h.where) == "weak" ? weak->game_object() : *enemy_go;
            // Hits go through the message, as in play, so the damage code itself records the last
            // shooter, which the credit then reads.
            zk::send_message(target, "ApplyDamage", DamagePack{h.damage, 0, by(h.who)});
        }
        // Exactly one death per case; otherwise a score of 0 could simply mean that the enemy
        // survived.
        ASSERT_EQ(deaths->deaths, 1);
        EXPECT_EQ(TankGame::PlayerScore, c.score);
        EXPECT_EQ(TankGame::Money, c.money);
        EXPECT_EQ(TankIsDead::killed, c.score > 0);
    }
}

TEST_F(KillCredit, TheLogTellsTheCandidateTheKillerAndThePlayer) {
    zk::send_message(*enemy_go, "ApplyDamage", DamagePack{100, 0, &player->game_object()});
    // Only the last four lines are compared, since damage handling may log before them; at least
    // four must exist for this range to be valid.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"预备击杀", "Hero", "Hero", "成功击杀"}));
}

TEST_F(KillCredit, NothingWithoutTheBattleOrWithoutAKiller) {
    struct Case {
        const char* what;
        bool manager;
        bool shooter_alive;
        std::vector<std::string> log;
    };
    // The two cases stop at different points: without a manager nothing is logged, while a missing
    // killer is noticed only after the first line.
    const Case cases[] = {
        {"no battle manager", false, true, {}},
        {"the killer is gone", true, false, {"预备击杀"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zk::GameObject* manager = engine.find("Manager");
        TankGame::TankGameManager = c.manager ? manager->get_component<GameManager>() : nullptr;
        // The name would earn the credit, so a score of 0 must come from the missing manager or
        // the missing shooter.
        auto& shooter = engine.create_object("Hero");
        enemy->LatestHit = &shooter;
        if (!c.shooter_alive) {
            // The tick completes the removal, so LatestHit no longer refers to an object when
            // OnDead runs.
            engine.destroy(shooter);
            engine.tick(kDt);
        }
        // Cleared last, so that only what OnDead writes is compared.
        lines.clear();
        credit->OnDead();
        EXPECT_EQ(lines, c.log);
        EXPECT_EQ(TankGame::PlayerScore, 0);
        EXPECT_FALSE(TankIsDead::killed);
    }
}

} // namespace

/*
 * Runs foot soldiers frame by frame in seeded engines and checks what shows from outside:
 * position, drawn targets, leg swing, score and money. The first test moves a bare object that
 * carries just an Enemy, while the later ones load the shipped content, so terrain, animation and
 * battle rules take part. InfantryGround holds one loaded battle, and pointers taken from it are
 * good only while it lives. Score, money and the kill flag are statics that outlive an engine, so
 * the last test compares differences or resets them before its hits.
 */
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/message.hpp"
#include "engine/anim/animation.hpp"
#include "engine/render/terrain.hpp"
#include "game/ai/enemy.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_game.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/tank_is_dead.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

TEST(FootEnemy, WalksStraightToADrawnPointAtItsSpeedAndWaitsThereForTheNextDraw) {
    zk::Engine engine{zk::EngineConfig{{}, 9, true}};
    auto& go = engine.create_object("Grunt");
    go.transform().set_position({0, 2, 0});
    Enemy& enemy = go.add_component<Enemy>();
    enemy.Speed = 600; // 10 units a frame at 60 Hz: every drawn point is reached early
    const float dt = 1.0f / 60;
    // The first tick makes the first draw, so the target and the waiting time can be read only
    // after it.
    engine.tick(dt);
    zk::Vec3 target = enemy.targetPosition;
    EXPECT_GE(target.x, -200);
    EXPECT_LT(target.x, 200);
    EXPECT_FLOAT_EQ(target.y, 2) << "the target is kept at the enemy's own height";
    EXPECT_GE(enemy.timethink, 100);
    EXPECT_LT(enemy.timethink, 500);

    // A draw lasts 100 to 499 frames, so 2000 frames hold between 2000 / 500 = 4 and 2000 / 100 =
    // 20 draws, which are the bounds checked below.
    int frames_on_target = 0, draws = 0;
    zk::Vec3 last = go.transform().position();
    for (int i = 0; i < 2000; ++i) {
        engine.tick(dt);
        const zk::Vec3 p = go.transform().position();
        EXPECT_LE(zk::distance(p, last), 10.0f + 1e-3f) << "at most Speed x frame time per frame";
        EXPECT_FLOAT_EQ(p.y, 2);
        if (enemy.targetPosition != target) {
            ++draws;
            target = enemy.targetPosition;
        } else if (p == target && p == last) {
            // Counts only frames that began and ended on the target, so the frame of arrival is
            // left out. The exact comparison needs the last step to land on the point itself, not
            // just near it.
            ++frames_on_target;
        }
        last = p;
    }
    EXPECT_GE(draws, 4);
    EXPECT_LE(draws, 20);
    EXPECT_GT(frames_on_target, 100) << "it stands on the spot until the next draw";
}

} // namespace

namespace {

TEST(FootEnemy, TheShippedSoldierStartsRunningWithinThreeSecondsAndSwingsItsLegs) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", seed, true}};
        ASSERT_FALSE(engine.load_scene_now("SimTest"));
        zk::GameObject* soldier = engine.spawn_template("Soldier");
        ASSERT_TRUE(soldier);
        auto* figure = engine.find("Soldier/Figure");
        ASSERT_TRUE(figure);
        auto* anim = figure->get_component<zk::Animation>();
        ASSERT_TRUE(anim);
        // The reference written in the template must lead to the figure of this spawned soldier.
        EXPECT_EQ(soldier->get_component<Enemy>()->Myself.get(), &figure->transform());
        const float dt = 1.0f / 60;
        engine.tick(dt);
        // Running from the first frame on (every frame fades to "Run"), fully by 0.3 s.
        for (int i = 0; i < 20; ++i) engine.tick(dt);
        EXPECT_GT(anim->weight("Run"), 0.99f);
        zk::Transform* leg = figure->transform().find("LegL");
        ASSERT_TRUE(leg);
        // Both start outside the folded angle range, so the first sample replaces them.
        float lo = 360, hi = -360;
        for (int i = 0; i < 60; ++i) {
            engine.tick(dt);
            float p = leg->local_euler_angles().x;
            // Folds the angle to -180..180: a leg swung back to 330 counts as -30. Unfolded, it
            // would raise the maximum and the minimum would never pass -25.
            if (p > 180) p -= 360;
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        EXPECT_LT(lo, -25.0f);
        EXPECT_GT(hi, 25.0f);
        EXPECT_TRUE(anim->IsPlaying("Run"));
    }
}

} // namespace

namespace {

/// The infantry ground as shipped, a second into the battle.
struct InfantryGround {
    // The ticks run even when loading failed, so a test has to check error before it uses the
    // battle.
    InfantryGround() {
        zk::set_console_log(false);
        error = engine.load_scene_now("AF_FPS");
        for (int i = 0; i < 60; ++i) engine.tick(1.0f / 60);
    }
    // Being in the destructor, this also runs when an ASSERT leaves the test early, so later tests
    // get their log back.
    ~InfantryGround() { zk::set_console_log(true); }
    // Searches anew on each call, so no list of pointers is kept across ticks in which a soldier
    // may be destroyed.
    std::vector<Enemy*> soldiers() const { return engine.find_objects_of_type<Enemy>(); }
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 4, true}};
    std::optional<zk::ContentError> error;
};

TEST(FootEnemy, SoldiersOfTheInfantryGroundKeepTheirFeetOnTheTerrainAsTheyWalk) {
    InfantryGround g;
    ASSERT_FALSE(g.error) << g.error->text();
    const zk::Terrain* ground = zk::Terrain::active_terrain();
    ASSERT_TRUE(ground);
    ASSERT_GE(g.soldiers().size(), 8u);
    float lowest = 1e9f, highest = -1e9f;
    for (int frame = 0; frame < 1200; ++frame) {
        g.engine.tick(1.0f / 60);
        // Every frame is simulated but only one a second is measured: 20 samples in 1200 frames.
        if (frame % 60) continue;
        for (Enemy* s : g.soldiers()) {
            const zk::Vec3 p = s->transform().position();
            ASSERT_NEAR(p.y, ground->sample_height(p), 1e-3f) << s->game_object().name << " at frame " << frame;
            lowest = std::min(lowest, p.y);
            highest = std::max(highest, p.y);
        }
    }
    EXPECT_GT(highest - lowest, 0.2f) << "the ground they crossed is not level, so they climbed and descended";
}

TEST(FootEnemy, ASoldierKilledByThePlayersShellsGivesScoreAndMoneyOnce) {
    struct Case {
        const char* what;
        bool by_player;
        std::vector<int> hits; // damage of each hit, all in one frame
        int score, money;
    };
    // A soldier has 40 hit points and the shooter of the killing hit gets the credit. In the last
    // case the player's 30 leaves 10, the other tank's 30 kills, and the player gets nothing.
    const Case cases[] = {
        {"the player's killing shell", true, {50}, 1, 50},
        // 0 hit points still take damage, so the second hit runs the death again.
        {"a second shell on the soldier left at exactly 0", true, {40, 10}, 1, 50},
        {"the player's shell that only wounds", true, {30}, 0, 0},
        {"an AI tank's killing shell after the player's wound", false, {30, 30}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InfantryGround g;
        ASSERT_FALSE(g.error) << g.error->text();
        zk::GameObject* player = g.engine.find("62");
        zk::GameObject* other = nullptr;
        for (Tank* t : g.engine.find_objects_of_type<Tank>())
            if (&t->game_object() != player) other = &t->game_object();
        ASSERT_TRUE(player && other);
        zk::GameObject& soldier = g.soldiers().front()->game_object();
        // Turns null once the soldier is destroyed, whereas the plain reference above must not be
        // used after the tick.
        const zk::Ref<zk::GameObject> alive(&soldier);
        const int score = TankGame::PlayerScore, money = TankGame::Money;
        TankIsDead::killed = false;
        for (size_t i = 0; i < c.hits.size(); ++i) {
            // The last hit is the one that counts; the first of two is always the player's.
            zk::GameObject* shooter = (i + 1 == c.hits.size() && !c.by_player) ? other : player;
            // No tick runs between the hits, so the soldier's object is still there to receive the
            // second one after a deadly first.
            zk::send_message(soldier, "ApplyDamage", DamagePack{c.hits[i], 0, zk::Ref<zk::GameObject>(shooter)});
        }
        g.engine.tick(1.0f / 60);
        EXPECT_EQ(TankGame::PlayerScore - score, c.score);
        EXPECT_EQ(TankGame::Money - money, c.money);
        EXPECT_EQ(TankIsDead::killed, c.score > 0) << "the kill notice";
        const int total = c.hits.size() == 1 ? c.hits[0] : c.hits[0] + c.hits[1];
        EXPECT_EQ(alive.get() == nullptr, total >= 40) << "40 hit points";
    }
}

} // namespace

#include "engine/core/engine.hpp"
#include "engine/anim/animation.hpp"
#include "game/ai/enemy.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FootEnemy, WalksStraightToADrawnPointAtItsSpeedAndWaitsThereForTheNextDraw) {
    zk::Engine engine{zk::EngineConfig{{}, 9, true}};
    auto& go = engine.create_object("Grunt");
    go.transform().set_position({0, 2, 0});
    Enemy& enemy = go.add_component<Enemy>();
    enemy.Speed = 600; // 10 units a frame at 60 Hz: every drawn point is reached early
    const float dt = 1.0f / 60;
    engine.tick(dt);
    zk::Vec3 target = enemy.targetPosition;
    EXPECT_GE(target.x, -200);
    EXPECT_LT(target.x, 200);
    EXPECT_FLOAT_EQ(target.y, 2) << "the target is kept at the enemy's own height";
    EXPECT_GE(enemy.timethink, 100);
    EXPECT_LT(enemy.timethink, 500);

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
        EXPECT_EQ(soldier->get_component<Enemy>()->Myself.get(), &figure->transform());
        const float dt = 1.0f / 60;
        engine.tick(dt);
        // Running from the first frame on (every frame fades to "Run"), fully by 0.3 s.
        for (int i = 0; i < 20; ++i) engine.tick(dt);
        EXPECT_GT(anim->weight("Run"), 0.99f);
        zk::Transform* leg = figure->transform().find("LegL");
        ASSERT_TRUE(leg);
        float lo = 360, hi = -360;
        for (int i = 0; i < 60; ++i) {
            engine.tick(dt);
            float p = leg->local_euler_angles().x;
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

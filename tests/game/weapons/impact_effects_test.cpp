/*
 * Drops tagged balls onto a static slab in a small engine and counts the effect objects their
 * impacts leave active. Each effect starts as an inactive object handed to the component under
 * test, so a count sees the copies made from it and not the object itself. The quality level and
 * QualitySetting::num are shared beyond one engine, so the fixture puts the level back after each
 * test, and the test that changes num leaves it at 1.
 */
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/quality.hpp"
#include "game/menus/settings.hpp"
#include "game/weapons/impact_effects.hpp"

#include <gtest/gtest.h>

namespace {

constexpr float kDt = 1.0f / 100;

class Impacts : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        level = zk::QualitySettings::level();
    }
    void TearDown() override { zk::QualitySettings::set_level(level, false); }
    // The small margin keeps rounding in the summed steps from adding a tick: 0.2 s gives 20
    // ticks.
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }
    zk::GameObject& hidden(const std::string& name) {
        auto& go = engine.create_object(name);
        go.set_active(false);
        return go;
    }
    /// A static slab at y = 0 and a ball with `tag` dropped fast onto it.
    zk::GameObject& drop(const std::string& tag, float x) {
        // The ball's underside starts 1.4 m above the slab, so at 20 m/s it lands after about 0.07
        // s, well within the 0.2 s the tests run after a drop.
        auto& go = engine.create_object("Ball");
        go.tag = tag;
        go.transform().set_position({x, 1.5f, 0});
        go.add_component<zk::SphereCollider>().radius = 0.1f;
        go.add_component<zk::Rigidbody>().velocity = {0, -20, 0};
        return go;
    }
    zk::GameObject& slab() {
        auto& go = engine.create_object("Slab");
        go.transform().set_position({0, -0.5f, 0});
        go.add_component<zk::BoxCollider>().size = {40, 1, 40};
        return go;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (auto& go : engine.objects())
            if (go->name == name && go->active_in_hierarchy() && !go->destroyed()) ++n;
        return n;
    }
    zk::Engine engine{zk::EngineConfig{}};
    int level = 0;
};

TEST_F(Impacts, ShellsLeaveMarksThatFadeExceptAtTheLowQualitySetting) {
    zk::GameObject& mark = hidden("Mark");
    mark.add_component<danhenLifeTime>().Lifetime = 0.5f;
    slab().add_component<danhen>().danhenji = &mark;
    QualitySetting::num = 1; // the middle option
    drop("paodan", -5);
    drop("Bullet", 5);
    run(0.2f);
    ASSERT_EQ(count("Mark"), 1) << "only the tank shell marks the surface";
    for (auto& go : engine.objects())
        if (go->name == "Mark" && go->active_self()) {
            EXPECT_NEAR(go->transform().position().x, -5, 0.2f);
            EXPECT_NEAR(go->transform().position().y, 0.2f, 0.15f)
                << "raised above the contact point";
        }
    // The mark is at most 0.2 s old here, so 0.6 s more takes it past its 0.5 s lifetime.
    run(0.6f);
    EXPECT_EQ(count("Mark"), 0);

    // The player's option decides, whatever level the engine runs at.
    QualitySetting::num = 0;
    zk::QualitySettings::set_level(4, false);
    drop("paodan", 0);
    run(0.2f);
    EXPECT_EQ(count("Mark"), 0);
    QualitySetting::num = 1;
}

TEST_F(Impacts, WaterMakesTheSplashThatFitsWhatFellIn) {
    zk::GameObject& big = hidden("BigSplash");
    zk::GameObject& small = hidden("SmallSplash");
    auto& water = slab().add_component<waterxiaoguo>();
    water.shuihua = &big;
    water.xiaoshuihua = &small;
    zk::QualitySettings::set_level(0, false); // splashes appear at every quality
    struct Case {
        const char* tag;
        int big, small;
    };
    const Case cases[] = {{"Bullet", 0, 1}, {"paodan", 1, 0}, {"rock", 1, 0}, {"Untagged", 0, 0}};
    float x = -9;
    int bigs = 0, smalls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Steps x through -5, -1, 3 and 7, so each ball lands clear of the earlier ones.
        drop(c.tag, x += 4);
        run(0.2f);
        // Splashes stay in the scene, so the expected counts are running totals: big ones go 0, 1,
        // 2, 2.
        EXPECT_EQ(count("BigSplash"), bigs += c.big);
        EXPECT_EQ(count("SmallSplash"), smalls += c.small);
    }
}

TEST_F(Impacts, ABurstingPropLeavesItsEffectForItsTime) {
    slab();
    zk::GameObject& fx = hidden("Fx");
    auto& prop = drop("Untagged", 0).add_component<Xiaoshi>();
    prop.exlosionEffect = &fx;
    prop.explosionTimeUp = 0.3f;
    // Taken before the run because the ball is destroyed on impact, after which prop must not be
    // used.
    zk::Ref<zk::GameObject> ball = &prop.game_object();
    run(0.2f);
    EXPECT_FALSE(ball);
    EXPECT_EQ(count("Fx"), 1);
    run(0.3f);
    EXPECT_EQ(count("Fx"), 0);
}

} // namespace

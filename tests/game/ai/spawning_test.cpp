/*
 * Checks two ways of copying a template into a running engine: a Spawner that keeps a group filled
 * up to a cap, and a zhiyuan that adds one copy for each countdown started by a key. Both tests
 * tick at 60 Hz and count the copies from outside, by tag or by name.
 */
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/graphic.hpp"
#include "game/ai/spawner.hpp"
#include "game/ai/zhiyuan.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDt = 1.0f / 60;

// A destroyed object can stay in the list until its frame ends, so it is filtered out here. The
// pointers are borrowed from the engine.
std::vector<zk::GameObject*> named(const zk::Engine& engine, const std::string& name) {
    std::vector<zk::GameObject*> out;
    for (const auto& o : engine.objects())
        if (o && !o->destroyed() && o->name == name) out.push_back(o.get());
    return out;
}

TEST(SpawnerCap, SpawnsOnePerIntervalUpToTheCapAndRefillsAsSoonAsOneFalls) {
    zk::set_console_log(false);
    // Made before the engine and therefore removed after it, so the template directory exists for
    // the engine's whole life.
    zk::test::TempContent content;
    content.write("templates/Grunt.json", R"({"name": "Grunt", "tag": "Enemy"})");
    zk::Engine engine{zk::EngineConfig{content.dir(), 11, true}};
    const zk::GameObject* shape = engine.find_template("Grunt");
    ASSERT_NE(shape, nullptr);
    auto& spawner_go = engine.create_object("Spawner");
    spawner_go.transform().set_position({50, 2, -20});
    auto& renderer = spawner_go.add_component<zk::MeshRenderer>();
    Spawner& spawner = spawner_go.add_component<Spawner>();
    // Templates are handed out as const while the field is not; the spawner only copies from it.
    spawner.Objectman = const_cast<zk::GameObject*>(shape);
    spawner.enemyCount = 3;
    spawner.radiun = 5;

    std::vector<double> spawn_times;
    size_t seen = 0;
    // Fifteen seconds have room for five spawns at one every 3 s, so stopping at three shows the
    // cap at work.
    for (int i = 0; i < 60 * 15; ++i) {
        engine.tick(kDt);
        const size_t now = engine.find_all_with_tag("Enemy").size();
        if (now > seen) spawn_times.push_back(engine.time.time);
        seen = now;
    }
    EXPECT_FALSE(renderer.enabled()) << "the spawner's own marker is hidden";
    ASSERT_EQ(spawn_times.size(), 3u) << "the cap holds";
    // The accepted window is one frame wide: for k = 0 it runs from 3.0 to about 3.0167 s, plus
    // 1e-4 for rounding in the summed time.
    for (size_t k = 0; k < 3; ++k) // first frame past each whole second + 3
        EXPECT_NEAR(spawn_times[k], 3.0 * (k + 1) + kDt / 2, kDt / 2 + 1e-4) << k;
    for (zk::GameObject* g : engine.find_all_with_tag("Enemy")) {
        // A radiun of 5 around (50, -20) gives x from 45 to 55 and z from -25 to -15, with the
        // upper ends excluded.
        const zk::Vec3 p = g->transform().position();
        EXPECT_GE(p.x, 45);
        EXPECT_LT(p.x, 55);
        EXPECT_GE(p.z, -25);
        EXPECT_LT(p.z, -15);
        EXPECT_FLOAT_EQ(p.y, 4) << "twice the spawner's height";
        EXPECT_EQ(g->transform().rotation(), zk::identity_quat());
    }

    // The third spawn came at about 9 s, so some 6 s, twice the interval, have gone by at the cap.
    engine.destroy(*engine.find_all_with_tag("Enemy").front());
    engine.tick(kDt); // the destroy takes effect at the end of this frame
    EXPECT_EQ(engine.find_all_with_tag("Enemy").size(), 2u);
    engine.tick(kDt);
    EXPECT_EQ(engine.find_all_with_tag("Enemy").size(), 3u)
        << "long past the interval, the refill comes on the next frame";
    zk::set_console_log(true);
}

TEST(SupportCall, OneReinforcementPerCountdownHoweverOftenTheKeyIsPressed) {
    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{{}, 4, true}};
    auto& shape = engine.create_object("Reinforcement");
    // The template is a live scene object here, kept inactive; it still turns up in searches by
    // name.
    shape.set_active(false);
    auto& point = engine.create_object("DropPoint");
    point.transform().set_position({10, 0, 10});
    auto& call_go = engine.create_object("Support");
    auto& mask = engine.create_object("mask");
    mask.transform().set_parent(&call_go.transform(), false);
    auto& image = mask.add_component<zk::Image>();
    auto& text = engine.create_object("Timer").add_component<zk::Text>();
    zhiyuan& call = call_go.add_component<zhiyuan>();
    call.weizhi = &point.transform();
    // The same shape goes into all three lists, so a copy taken from any of them would show up in
    // the count.
    call.F1 = {&shape};
    call.others = {&shape};
    call.UI = {&shape};
    call.timerText = &text;
    call.myKey = "F";
    engine.tick(kDt);
    EXPECT_EQ(call.filledImage.get(), &image);
    EXPECT_EQ(call.indexSpawn, 0);

    // One frame down and one frame up, so each call is a separate key press.
    auto press = [&] {
        engine.input.set_key("F", true);
        engine.tick(kDt);
        engine.input.set_key("F", false);
        engine.tick(kDt);
    };
    auto copies = [&] {
        return named(engine, "Reinforcement").size() - 1; // less the template
    };
    press();
    EXPECT_TRUE(call.isStartTimer);
    for (int i = 0; i < 30; ++i) engine.tick(kDt);
    press(); // again during the countdown: no restart, no second copy
    // About 34 frames, or 0.57 s, have passed since the first press. A restart at the second press
    // would leave only a frame or two on the clock.
    EXPECT_GT(call.time, 0.5f);
    EXPECT_EQ(text.text.size(), 3u) << text.text << " has one decimal";
    // The frame limit makes a countdown that never ends fail the next check instead of hanging the
    // test.
    for (int i = 0; i < 120 && call.isStartTimer; ++i) engine.tick(kDt);
    EXPECT_FALSE(call.isStartTimer);
    EXPECT_EQ(copies(), 1u);
    EXPECT_FLOAT_EQ(image.fill_amount, 0);
    for (int i = 0; i < 300; ++i) engine.tick(kDt);
    EXPECT_EQ(copies(), 1u) << "nothing more without the key";

    press();
    for (int i = 0; i < 150; ++i) engine.tick(kDt);
    EXPECT_EQ(copies(), 2u) << "each completed countdown adds one copy of the same template";
    // Copies scatter up to 10 units around the drop point at (10, 0, 10), so x and z run from 0 to
    // just under 20, while y keeps the point's height.
    for (zk::GameObject* g : named(engine, "Reinforcement")) {
        if (g == &shape) continue;
        const zk::Vec3 p = g->transform().position();
        EXPECT_TRUE(p.x >= 0 && p.x < 20 && p.z >= 0 && p.z < 20 && p.y == 0) << p.x << "," << p.z;
    }
    zk::set_console_log(true);
}

} // namespace

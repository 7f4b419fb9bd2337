// What ends the battle and what shows hit points: the war factory, the player's bar
// (defeat), the enemy bar, the bar that faces the camera and the head-shot tip.

#include "engine/core/message.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/graphic.hpp"
#include "game/cameras/tank_camera.hpp"
#include "game/weapons/baotou.hpp"
#include "game/weapons/shengming.hpp"
#include "game/weapons/tank_ai_hp_ui.hpp"
#include "game/weapons/uihp.hpp"

#include "damage_model_fixture.hpp"
#include "support/expect_vec.hpp"

#include <gtest/gtest.h>

namespace {

/// Stands for a mine: lowers the player's tank HP directly in its update when armed.
class HpDrain : public zk::Component {
  public:
    Tank* tank = nullptr;
    // Taken once: update() sets it back to 0, so a test arms it again for each drop.
    int amount = 0;
    void update() override {
        if (tank && amount) tank->HP -= amount;
        amount = 0;
    }
};

} // namespace

// The anonymous namespace is closed before this macro and reopened after it, so the macro expands
// at global scope, where HpDrain is still visible in this source file.
ZK_REFLECT(HpDrain, zk::Component) {}

namespace {

using Displays = DamageModelTest;

// Hits the factory through both forms of "ApplyDamage", a DamagePack and a bare int. The hit
// points go 100, 40, 30, 0, and only the last step counts a death and sets tongguan. That field is
// static, so the test relies on it being 0 at the start.
TEST_F(Displays, DestroyingTheWarFactoryWinsTheStory) {
    auto& go = engine.create_object("Factory");
    auto& factory = go.add_component<Warfactory>();
    auto& tally = go.add_component<DeathTally>();
    factory.HP = 100;
    factory.hp = 100;
    factory.filledimage = &engine.create_object("Bar").add_component<zk::Image>();
    factory.hptext = &engine.create_object("Number").add_component<zk::Text>();
    engine.tick(kDt);

    // 100 - 60 leaves 40, and 40 of the full 100 in hp is the fill of 0.4.
    zk::send_message(go, "ApplyDamage", DamagePack{60, 0, stranger});
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(factory.filledimage->fill_amount, 0.4f);
    EXPECT_EQ(factory.hptext->text, "40");
    EXPECT_EQ(factory.LatestHit.get(), stranger);
    EXPECT_EQ(Warfactory::tongguan, 0);

    zk::send_message(go, "ApplyDamage", 10); // the keeper's bare-int entry: no victory
    EXPECT_EQ(factory.HP, 30);
    zk::send_message(go, "ApplyDamage", DamagePack{30, 0, &player->game_object()});
    EXPECT_EQ(tally.deaths, 1);
    EXPECT_EQ(Warfactory::tongguan, 1);
    EXPECT_TRUE(scenes.empty()) << "the load waits for the end of the frame";
    engine.tick(kDt);
    EXPECT_EQ(scenes, std::vector<std::string>{"Gameover"});
    EXPECT_EQ(engine.scene_name(), "Gameover");
}

// A hit on a factory at -1 changes nothing, and even the shooter goes unrecorded.
TEST_F(Displays, TheFactoryIgnoresHitsOnceBelowZero) {
    auto& go = engine.create_object("Factory");
    auto& factory = go.add_component<Warfactory>();
    factory.HP = -1;
    zk::send_message(go, "ApplyDamage", DamagePack{30, 0, stranger});
    EXPECT_EQ(factory.HP, -1);
    EXPECT_FALSE(factory.LatestHit);
    EXPECT_EQ(Warfactory::tongguan, 0);
}

TEST_F(Displays, ThePlayersBarFillsAndHitPointsAtZeroLoadTheDefeatInTheSameFrame) {
    auto& bar_go = engine.create_object("PlayerBar");
    auto& bar = bar_go.add_component<shengming>();
    bar.shengmingzhi = 100;
    bar.filledImage = &bar_go.add_component<zk::Image>();
    auto& drain = engine.create_object("Mine").add_component<HpDrain>();
    // The amount is still 0 here, so the next tick lets the bar find the controls without draining
    // anything.
    drain.tank = player;
    engine.tick(kDt);
    EXPECT_EQ(bar.TankController.get(), controls);

    struct Case {
        int drained;
        float fill;
        bool defeat;
    };
    // The rows build on each other: 100 - 70 leaves 30 for a fill of 0.3, then 30 - 30 leaves 0.
    // The fill of the last row is not compared, because the defeat branch leaves the loop first.
    const Case cases[] = {{70, 0.3f, false}, {30, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drained);
        drain.amount = c.drained;
        engine.tick(kDt);
        if (c.defeat) {
            EXPECT_EQ(scenes, std::vector<std::string>{"gameover_shibai"})
                << "loaded at the end of the frame whose update emptied the tank";
            break;
        }
        EXPECT_FLOAT_EQ(bar.filledImage->fill_amount, c.fill);
        EXPECT_TRUE(scenes.empty());
    }
}

TEST_F(Displays, TheEnemyBarMeasuresAgainstTheHitPointsItStartedWith) {
    // Must be set before the first tick, because that is when the bar takes the current hit points
    // as its full value. A later change would only lower the fill.
    enemy->HP = 80;
    auto& bar_go = part("Bar", {0, 3, 0});
    auto& ui = bar_go.add_component<TankAIHPUi>();
    ui.AIhp = &bar_go.add_component<zk::Image>();
    ui.aihptext = &engine.create_object("Now").add_component<zk::Text>();
    ui.tankHP = &engine.create_object("Full").add_component<zk::Text>();
    engine.tick(kDt);
    EXPECT_EQ(ui.tankAI.get(), enemy);
    EXPECT_EQ(ui.aihp, 80);
    EXPECT_EQ(ui.tankHP->text, "/80");
    // 80 - 20 leaves 60, and 60 / 80 gives the fill of 0.75.
    enemy->ApplyDamage(DamagePack{20, 0, stranger});
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(ui.AIhp->fill_amount, 0.75f);
    EXPECT_EQ(ui.aihptext->text, "60");
}

// Counts the frames in which the bar's rotation equals that of the battle camera. Only the spacing
// of ten frames is checked, not which frame comes first. The second case has no TankCamera, so
// there the bar must follow the main camera.
TEST_F(Displays, TheBarTakesTheBattleCamerasRotationEveryTenthFrame) {
    struct Case {
        const char* what;
        bool tank_camera;
    };
    for (const Case c : {Case{"TankCamera", true}, Case{"main camera", false}}) {
        SCOPED_TRACE(c.what);
        auto& main = engine.create_object("Main");
        main.tag = "MainCamera";
        main.add_component<zk::Camera>();
        zk::GameObject* battle = &main;
        if (c.tank_camera) {
            battle = &engine.create_object("Battle");
            battle->add_component<TankCamera>();
        }
        auto& bar = part("Bar", {0, 3, 0});
        bar.add_component<uihp>();
        std::vector<unsigned long long> copied;
        for (int i = 1; i <= 30; ++i) {
            // The camera turns before every tick, so a rotation copied in an earlier frame no
            // longer matches and only a fresh copy is counted. The main camera turns the other
            // way, which exposes a bar that follows the wrong one. In the second case both names
            // mean the same object, and the main camera's rotation, set last, is the one that
            // holds.
            battle->transform().set_rotation(zk::euler(10, 3.0f * static_cast<float>(i), 0));
            main.transform().set_rotation(zk::euler(0, -5.0f * static_cast<float>(i), 0));
            engine.tick(kDt);
            if (zk::angle_between(bar.transform().rotation(), battle->transform().rotation()) <
                1e-3f)
                copied.push_back(engine.time.frame_count);
        }
        ASSERT_EQ(copied.size(), 3u);
        EXPECT_EQ(copied[1] - copied[0], 10u);
        EXPECT_EQ(copied[2] - copied[1], 10u);
        // The next case needs a scene without these cameras, above all without the TankCamera.
        // When both names mean one object it is destroyed once, and the closing tick lets the
        // removals take effect.
        engine.destroy(main);
        if (battle != &main) engine.destroy(*battle);
        engine.destroy(bar);
        engine.tick(kDt);
    }
}

// Calls the trigger handlers directly, so no bodies have to overlap. The tip follows the latest
// event and keeps no count: after two enters, a single exit already hides it.
TEST_F(Displays, TheHeadShotTipShowsWhileSomethingIsInside) {
    auto& head = engine.create_object("Head");
    auto& volume = head.add_component<zk::BoxCollider>();
    volume.is_trigger = true;
    auto& tip = head.add_component<baotou>();
    auto& other = engine.create_object("Shell").add_component<zk::SphereCollider>();
    // Set before the first tick on purpose, to show that starting the component clears it.
    tip.isShowTip = true;
    engine.tick(kDt);
    EXPECT_FALSE(tip.isShowTip) << "cleared when it starts";

    struct Step {
        const char* what;
        bool enter;
        bool shown;
    };
    const Step steps[] = {
        {"enter", true, true}, {"second enters", true, true}, {"one leaves", false, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.enter)
            tip.on_trigger_enter(other);
        else
            tip.on_trigger_exit(other);
        engine.tick(kDt);
        const auto calls = drawn_by("Head/baotou");
        ASSERT_EQ(calls.size(), s.shown ? 1u : 0u);
        if (!s.shown) continue;
        EXPECT_EQ(calls[0].text, "爆头！");
        // A strip across the full width of a 1280 by 720 screen, 30 high, starting at y = 350.
        EXPECT_EQ(calls[0].rect, (zk::Rect{0, 720 / 2 - 10, 1280, 30}));
        EXPECT_EQ(calls[0].alignment, zk::TextAnchor::MiddleCenter);
    }
}

} // namespace

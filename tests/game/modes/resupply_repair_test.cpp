// Resupply points and the repair box: buying a full load with the battle's money near a
// point, and the timed repair cycle that restores the player's tank.

#include "engine/audio/audio_source.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/modes/buji_button.hpp"
#include "game/modes/danyaobuji.hpp"
#include "game/modes/xiulixiang.hpp"
#include "game/weapons/weapon_launcher.hpp"
#include "rules_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

/// The player's tank (1000 hit points when whole) with a gun, a repair box and its HUD
/// widgets, an ammunition point 20 units ahead and a repair-kit point 20 units behind.
class Resupply : public ::testing::Test, public zk_test::RulesFixture {
  protected:
    // The base fixture has already built the engine and its empty scene. This adds the sound clip,
    // resets the static state the tests share, and wires the tank, repair box and both points by
    // hand.
    void SetUp() override {
        content.write("sounds/long.json", R"({"duration": 4, "wave": "sine", "frequency": 220})");
        LocalizationManager::ResetSingleton();
        TankGame::Money = 0;
        bujiButton::bujiBool = false;

        zk::GameObject& controls = object("Controls");
        zk::GameObject& tank_go = object("PlayerTank");
        zk::Rigidbody& body = tank_go.add_component<zk::Rigidbody>();
        // The scene has no ground, so gravity would pull the tank away from the spot where a test
        // placed it. The two drags below equal the values the box sets after a repair, 0.05 and 8.
        body.use_gravity = false;
        body.drag = 0.05f;
        body.angular_drag = 8;
        tank = &tank_go.add_component<Tank>();
        tank->HP = 1000;
        gun = &object("Gun", &tank_go).add_component<WeaponLauncher>();
        gun->danyaoshu = 3;
        controls.add_component<TankController>().TargetTank = tank;

        auto text = [&](const char* name) { return &object(name).add_component<zk::Text>(); };
        auto bar = [&](const char* name) {
            zk::Image& i = object(name).add_component<zk::Image>();
            i.type = zk::ImageType::Filled;
            return &i;
        };
        fix = &object("FixButton").add_component<zk::Button>();
        effect = &object("RepairEffect");
        effect->set_active(false);
        box = &tank_go.add_component<xiulixiang>();
        box->Fix = fix;
        box->geshu = 2;
        box->geshuText = text("Kits");
        box->xiuli = effect;
        box->shousunHP = 300;
        box->xiuliHP = 1000;
        // These times shape every repair check below: hit points return at 2 s, the repair window
        // closes at 2.5 s and the cycle ends at 4 s. A request starts a cycle once hit points are
        // at or below shousunHP, here 300.
        box->fixtime = 2;
        box->time2 = 2.5f;
        box->cdTime = 4;
        box->drag = 5, box->turndrag = 20, box->xiuliwanchengdrag = 0.05f, box->fixturndrag = 8;
        box->timetext = text("CycleTime");
        box->Fixtext = text("FixText");
        box->timerText = text("Status");
        box->FixfilledImage = bar("Progress");
        box->filledImage = bar("Cooldown");
        auto sound = [&](const char* name) {
            zk::AudioSource& s = object(name, &tank_go).add_component<zk::AudioSource>();
            s.clip = "long";
            // Silent until played, so a later is_playing() check proves that the repair itself
            // started the sound.
            s.play_on_awake = false;
            return &s;
        };
        box->xiuliyinxiao = sound("RepairStart");
        box->xiufuyuyin = sound("RepairDone");

        ammo = &point<danyaobuji>("AmmoPoint", 20);
        ammo->WeaponLauncher = gun;
        ammo->danyaoshu2 = 40;
        kits = &point<xiulibuji>("KitPoint", -20);
        kits->xiulixiang = box;
        kits->danyaoshu2 = 3;
        // One frame passes before the test body, so no test begins on components that have never
        // been updated.
        tick();
    }
    // The money, the button flag and the localization manager outlive the fixture, so they are put
    // back here for whichever test runs next in the process.
    void TearDown() override {
        bujiButton::bujiBool = false;
        TankGame::Money = 0;
        LocalizationManager::ResetSingleton();
    }

    // Builds either kind of point on the z axis with a reach of 5 units and a delay of 2 s. The
    // caller still has to set the receiver and the amount, and `tank` must exist already because
    // its transform is stored here.
    template <class P> P& point(const char* name, float z) {
        zk::GameObject& go = object(name);
        go.transform().set_position({0, 0, z});
        zk::GameObject& picture = object("Picture", &go);
        picture.set_active(false);
        P& p = go.add_component<P>();
        p.player = &tank->transform();
        p.target = &go.transform();
        p.tupian = &picture;
        p.julixianshi = 5;
        p.bujitime = 2;
        p.bujiwenzi = &object("Prompt", &go).add_component<zk::Text>();
        p.danyao = &object("Count", &go).add_component<zk::Text>();
        return p;
    }
    // Places the tank directly, without physics. The points also lie on the z axis, so the
    // distance to one is just the difference in z.
    void drive_to(float z) { tank->transform().set_position({0, 0, z}); }
    std::string prompt(const ResupplyPoint& p) const { return p.bujiwenzi->text; }

    Tank* tank = nullptr;
    WeaponLauncher* gun = nullptr;
    zk::Button* fix = nullptr;
    zk::GameObject* effect = nullptr;
    xiulixiang* box = nullptr;
    danyaobuji* ammo = nullptr;
    xiulibuji* kits = nullptr;
};

TEST_F(Resupply, HoldingTheButtonTakesThePriceOnceAndRefillsAfterTheDelay) {
    struct Case {
        bool ammunition;
        int money, left;
        const char* offer;
    };
    // Each sum covers two purchases, because the button stays held past the first refill: 1200
    // goes to 700 and then 200, 2500 goes to 1500 and then 500.
    const Case cases[] = {
        {true, 1200, 700, "按补给按钮,将花费金钱500"},
        {false, 2500, 1500, "按补给按钮,将花费金钱1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ammunition ? "ammunition" : "repair kits");
        // The two point types are siblings, so the conditional needs one side cast to the base;
        // the other then converts to it.
        ResupplyPoint& p = c.ammunition ? static_cast<ResupplyPoint&>(*ammo) : *kits;
        TankGame::Money = c.money;
        // Four units off the point, inside the reach of 5: z is 24 for ammunition and -16 for
        // kits.
        drive_to(p.target->position().z + 4);
        tick();
        EXPECT_EQ(prompt(p), c.offer);
        EXPECT_TRUE(p.tupian->active_self());
        bujiButton::bujiBool = true; // held for the whole resupply and beyond
        run(1);
        EXPECT_EQ(TankGame::Money, c.left);
        EXPECT_EQ(prompt(p), "补给中");
        int done_frames = 0;
        // With the 1 s already run, these 66 frames bring the total to about 2.1 s, just past the
        // 2 s delay. Stepping frame by frame is what lets the end word be counted.
        for (int i = 0; i < 60 * 1.1; ++i) {
            tick();
            done_frames += prompt(p) == "补给完成";
        }
        EXPECT_EQ(done_frames, 1) << "the end word stands for one frame";
        if (c.ammunition) {
            EXPECT_EQ(gun->danyaoshu, 40);
            EXPECT_EQ(p.danyao->text, "40");
        } else {
            EXPECT_EQ(box->geshu, 3);
            EXPECT_EQ(p.danyao->text, "3");
        }
        // Still held after the refill: another resupply begins and is paid for.
        EXPECT_EQ(TankGame::Money, c.left - (c.money - c.left));
        // The flag is shared by both points, so it must be down before the next case checks its
        // offer. The 2.5 s outlast the second resupply, which is already paid for.
        bujiButton::bujiBool = false;
        run(2.5f);
    }
}

// Each sum is one short of the price, and the 3 s run exceeds the 2 s delay, so a resupply begun
// by mistake would show in the counts checked at the end.
TEST_F(Resupply, ShortMoneyIsRefusedWithThePointsPrompt) {
    struct Case {
        bool ammunition;
        int money;
        const char* prompt;
    };
    const Case cases[] = {
        {true, 499, "金钱不足,需花费500"},    // ASCII comma
        {false, 999, "金钱不足，需花费1000"}, // full-width comma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        ResupplyPoint& p = c.ammunition ? static_cast<ResupplyPoint&>(*ammo) : *kits;
        TankGame::Money = c.money;
        drive_to(p.target->position().z);
        bujiButton::bujiBool = true;
        run(3);
        EXPECT_EQ(prompt(p), c.prompt);
        EXPECT_EQ(TankGame::Money, c.money);
        EXPECT_FALSE(p.isStartTimer);
        bujiButton::bujiBool = false;
    }
    EXPECT_EQ(gun->danyaoshu, 3);
    EXPECT_EQ(box->geshu, 2);
}

TEST_F(Resupply, LeavingTheReachKeepsTheResupplyWhichEndsAfterComingBack) {
    TankGame::Money = 600;
    // A distance equal to julixianshi still counts as within reach. A single frame with the flag
    // up is enough to pay, taking 600 down to 100.
    drive_to(20 + 5); // exactly at the reach
    bujiButton::bujiBool = true;
    tick();
    bujiButton::bujiBool = false;
    ASSERT_TRUE(ammo->isStartTimer);
    run(1.5f);
    drive_to(60);
    run(3);
    EXPECT_EQ(prompt(*ammo), "补给中");
    EXPECT_FALSE(ammo->tupian->active_self());
    EXPECT_EQ(gun->danyaoshu, 3) << "away, the count starts again every frame";
    drive_to(20);
    // The 1.5 s counted before leaving are lost, so the full 2 s are needed again: nothing at 1.9
    // s, the load at 2.1 s.
    run(1.9f);
    EXPECT_EQ(gun->danyaoshu, 3);
    run(0.2f);
    EXPECT_EQ(gun->danyaoshu, 40);
    EXPECT_EQ(TankGame::Money, 100);
}

TEST_F(Resupply, TheResupplyButtonHoldsTheFlagWhilePressed) {
    RulesFixture::tick();
    zk::GameObject& go = object("SupplyButton");
    bujiButton& button = go.add_component<bujiButton>();
    button.on_pointer_down({});
    // The static flag and the button's own kaiguan must rise together here, and both must be down
    // after the release.
    EXPECT_TRUE(bujiButton::bujiBool && button.kaiguan);
    button.on_pointer_up({});
    EXPECT_FALSE(bujiButton::bujiBool || button.kaiguan);
    button.on_pointer_down({});
    go.set_active(false); // hidden while held: it cannot be released any more
    EXPECT_FALSE(bujiButton::bujiBool);
}

TEST_F(Resupply, TheDesktopKeysHoldTheSupplyButtonAndClickTheRepairButton) {
    // E held at the ammunition point: one load paid for, however long it is held.
    TankGame::Money = 1200;
    drive_to(20);
    engine->input.set_key(bujiButton::kKey, true);
    run(1);
    EXPECT_EQ(TankGame::Money, 700);
    EXPECT_TRUE(ammo->isStartTimer);
    EXPECT_FALSE(bujiButton::bujiBool) << "the button's own flag stays the button's";
    // Released halfway: the resupply goes on without the key, and 1 s plus 1.1 s passes the 2 s
    // delay.
    engine->input.set_key(bujiButton::kKey, false);
    run(1.1f);
    EXPECT_EQ(gun->danyaoshu, 40);
    EXPECT_EQ(TankGame::Money, 700);

    // R: nothing while the button is not armed, nothing while paused, then a repair.
    const auto tap_r = [&] {
        // The press and the release each get a frame of their own, so every tap counts as a new
        // key press.
        engine->input.set_key(xiulixiang::kKey, true);
        tick();
        engine->input.set_key(xiulixiang::kKey, false);
        tick();
    };
    tap_r();
    EXPECT_FALSE(box->fixbool) << "not armed while the tank is whole";
    tank->HP = 250;
    // The button is armed during an update, so a frame has to pass between the damage and the key
    // press.
    tick();
    engine->time.time_scale = 0;
    tap_r();
    EXPECT_FALSE(box->fixbool) << "paused";
    engine->time.time_scale = 1;
    tap_r();
    EXPECT_TRUE(box->isStartTimer);
    EXPECT_EQ(box->geshu, 1);
    run(2.2f);
    EXPECT_EQ(tank->HP, 1000);
}

TEST_F(Resupply, ARepairCycleRestoresTheTankInsideItsWindowWithBothBars) {
    fix->click();
    tick();
    EXPECT_FALSE(box->fixbool) << "not armed while the tank is whole";
    tank->HP = 250;
    tick(); // arms the button
    fix->click();
    tick();
    ASSERT_TRUE(box->isStartTimer);
    EXPECT_EQ(box->geshu, 1);
    EXPECT_EQ(box->geshuText->text, "1");
    EXPECT_TRUE(effect->active_self());
    EXPECT_TRUE(box->xiuliyinxiao->is_playing());
    EXPECT_FLOAT_EQ(box->tank->drag, 5);
    EXPECT_FLOAT_EQ(box->tank->angular_drag, 20);
    EXPECT_EQ(box->timerText->text, "In the repair");
    EXPECT_EQ(box->Fixtext->text, "In the repair");

    struct Check {
        float at; // seconds into the cycle
        float progress, cooldown;
        const char* time_left;
        int hp;
    };
    // Fills divide by the time counted: full for the first half of their span.
    const Check checks[] = {
        {0.5f, 1.0f, 1.0f, "3.5S", 250},
        {1.5f, 1.0f / 3, 1.0f, "2.5S", 250},
        {2.2f, 0.0f, 0.818f, "1.8S", 1000},
        {3.0f, 0.0f, 1.0f / 3, "1.0S", 1000},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.at);
        // Runs up to an absolute moment on the cycle's own clock, so the frames already spent and
        // rounding do not add up from check to check.
        run(c.at - box->time);
        // The expected fill is (span - time) / time, drawn between 0 and 1, with a span of 2 for
        // progress and 4 for the cooldown. At 1.5 s progress is 0.5 / 1.5 = 1/3; at 2.2 s the
        // cooldown is 1.8 / 2.2 = 0.818, while progress has fallen below 0 and draws empty.
        EXPECT_NEAR(box->FixfilledImage->drawn_fill(), c.progress, 0.03f);
        EXPECT_NEAR(box->filledImage->drawn_fill(), c.cooldown, 0.03f);
        EXPECT_EQ(box->timetext->text, c.time_left);
        EXPECT_EQ(tank->HP, c.hp);
    }
    EXPECT_EQ(box->timerText->text, "Repaired");
    EXPECT_FALSE(box->fixbool);
    EXPECT_FALSE(effect->active_self());
    EXPECT_FLOAT_EQ(box->tank->drag, 0.05f);
    EXPECT_FLOAT_EQ(box->tank->angular_drag, 8);
    // The voice started once in the window, not in each of its frames.
    EXPECT_NEAR(box->xiufuyuyin->time(), 1.0f, 0.05f);
    // Takes the cycle from 3 s to about 4.05 s, just past cdTime, where the clock returns to 0 and
    // the texts go back to their idle state.
    run(1.05f);
    EXPECT_FALSE(box->isStartTimer);
    EXPECT_EQ(box->time, 0);
    EXPECT_EQ(box->timerText->text, "修理箱");
    EXPECT_EQ(box->timetext->text, "X");
}

TEST_F(Resupply, APendingRequestStartsTheRepairWhenTheHitPointsFall) {
    tank->HP = 250;
    tick();
    fix->click(); // first repair
    run(4.1f);
    ASSERT_EQ(tank->HP, 1000);
    // Unlike a click on a tank that was never damaged, this one is kept: the button was armed for
    // the first repair and still is.
    fix->click(); // requested while whole: waits
    run(2);
    EXPECT_TRUE(box->fixbool);
    EXPECT_FALSE(box->isStartTimer);
    EXPECT_EQ(box->geshu, 1);
    // Equal to shousunHP, which shows that the threshold itself counts as damaged.
    tank->HP = 300; // falls to the threshold: starts without another click
    tick();
    EXPECT_TRUE(box->isStartTimer);
    EXPECT_EQ(box->geshu, 0);
    run(4.1f);
    EXPECT_EQ(tank->HP, 1000);

    // No kit left: a request waits for a kit from a repair-kit point.
    fix->click();
    // Both kits are spent by now, so low hit points and a standing request are not enough to start
    // a cycle.
    tank->HP = 100;
    run(1);
    EXPECT_FALSE(box->isStartTimer);
    TankGame::Money = 1000;
    drive_to(-20);
    bujiButton::bujiBool = true;
    tick();
    bujiButton::bujiBool = false;
    // Covers the 2 s delay at the point. The box is filled to 3 kits and the waiting repair takes
    // one at once, which leaves the 2 expected below.
    run(2.1f);
    EXPECT_EQ(TankGame::Money, 0);
    EXPECT_TRUE(box->isStartTimer) << "the refilled kit starts the waiting repair";
    EXPECT_EQ(box->geshu, 2);
}

TEST_F(Resupply, ARepairStartedWhilePausedSpendsOneKitAndKeepsItsBarsNumbers) {
    tank->HP = 250;
    tick();
    fix->click();
    // Frames still run at scale 0 but add no time, so the cycle's clock stays at 0. That clock is
    // the divisor of both fills, hence the checks for NaN and for a progress bar drawn full.
    engine->time.time_scale = 0;
    run(1);
    EXPECT_TRUE(box->isStartTimer);
    EXPECT_EQ(box->geshu, 1) << "one kit, however many paused frames";
    EXPECT_FALSE(std::isnan(box->FixfilledImage->fill_amount));
    EXPECT_FALSE(std::isnan(box->filledImage->fill_amount));
    EXPECT_FLOAT_EQ(box->FixfilledImage->drawn_fill(), 1);
    engine->time.time_scale = 1;
    run(4.1f);
    EXPECT_EQ(tank->HP, 1000);
    EXPECT_EQ(box->geshu, 1);
}

TEST_F(Resupply, ChineseRepairTexts) {
    // SetUp has already run a frame with the default language, so the box must be started again to
    // pick up this one. TearDown resets the manager, which keeps the English expectations of the
    // other tests valid.
    LocalizationManager::GetSingleton()->Language("chinese");
    box->start(); // takes the manager again
    tank->HP = 250;
    tick();
    fix->click();
    tick();
    EXPECT_EQ(box->timerText->text, "修理中");
    // Lands between 2 s and 2.5 s, inside the repair window, where the finished text is already
    // shown.
    run(2.1f);
    EXPECT_EQ(box->timerText->text, "修理完毕");
}

} // namespace

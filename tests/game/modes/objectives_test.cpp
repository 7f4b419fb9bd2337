// Map objectives that react to the player's tank coming near: the capture point, the
// mission prompt and the three proximity reveals.

#include "engine/audio/audio_source.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/modes/judianzhanling.hpp"
#include "game/modes/juli.hpp"
#include "game/modes/renwutishi.hpp"
#include "rules_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using zk_test::RulesFixture;

/// Counts the frames an object was shown in, looking at it in the late step: after the
/// frame's updates, before the frame's end (when a destroy takes effect).
class ShownFrames : public zk::Component {
  public:
    zk::Ref<zk::GameObject> watched;
    int frames = 0;
    void late_update() override { frames += watched && watched->active_self(); }
};
ZK_REFLECT(ShownFrames, zk::Component) {}

/// A capture point of radius 10 at the origin, taken in 3 s, its text cleared at 5 s,
/// with a tank 30 units away; the two sounds last 4 s, so a restart shows in their time.
class CapturePoint : public ::testing::Test, public RulesFixture {
  protected:
    void SetUp() override {
        content.write("sounds/long.json", R"({"duration": 4, "wave": "sine", "frequency": 220})");
        LocalizationManager::ResetSingleton();
        build();
    }
    void TearDown() override { LocalizationManager::ResetSingleton(); }

    void build() {
        tank = &object("PlayerTank");
        tank->transform().set_position({30, 0, 0});
        zk::GameObject& point = object("CapturePoint");
        status = &object("Status").add_component<zk::Text>();
        emblem = &object("Emblem", &point);
        holded = &object("HeldMarker");
        holded->set_active(false);
        enemy = &object("EnemyMarker");
        supplies = &object("Supplies");
        supplies->set_active(false);
        auto sound = [&](const char* name) {
            zk::AudioSource& s = object(name, &point).add_component<zk::AudioSource>();
            s.clip = "long";
            s.play_on_awake = false;
            return &s;
        };
        holding = sound("Holding");
        held = sound("Held");
        capture = &point.add_component<judianzhanling>();
        capture->hold = status;
        capture->player = &tank->transform();
        capture->judianpos = &point.transform();
        capture->wuzi = supplies;
        capture->holdedUI = holded;
        capture->enemyUI = enemy;
        capture->holdedaudio = held;
        capture->holdingaudio = holding;
        capture->xiaohui1 = emblem;
        capture->juli = 10;
        capture->holdTime = 3;
        capture->textTime = 5;
    }
    void place(float x) { tank->transform().set_position({x, 0, 0}); }
    bool captured() const {
        return !emblem && holded->active_self() && !enemy->active_self() && supplies->active_self();
    }

    zk::GameObject* tank = nullptr;
    zk::Text* status = nullptr;
    zk::Ref<zk::GameObject> emblem;
    zk::GameObject *holded = nullptr, *enemy = nullptr, *supplies = nullptr;
    zk::Ref<zk::AudioSource> holding, held;
    zk::Ref<judianzhanling> capture;
};

TEST_F(CapturePoint, ACaptureLeftHalfWayStillCompletesAfterTheHoldTime) {
    run(1);
    EXPECT_EQ(status->text, "");
    EXPECT_FALSE(capture->isStartTimer) << "nothing while the tank stays outside";
    place(10); // exactly at the radius counts as inside
    tick();
    EXPECT_TRUE(capture->isStartTimer);
    EXPECT_EQ(status->text, "In the occupation");
    run(1.5f);
    place(60); // leaves half-way
    run(1.0f);
    EXPECT_FALSE(captured()) << "2.5 s into a 3 s capture";
    run(0.6f);
    EXPECT_TRUE(captured());
    EXPECT_EQ(status->text, "Successful occupation");
    run(2.0f);
    EXPECT_EQ(status->text, "") << "cleared at textTime";
    EXPECT_FALSE(capture->isStartTimer);
    // The emblem is gone: driving in again starts nothing.
    place(0);
    run(1);
    EXPECT_EQ(status->text, "");
    EXPECT_FALSE(capture->isStartTimer);
}

TEST_F(CapturePoint, EachSoundStartsOncePerCaptureNotEveryFrame) {
    place(0);
    run(1.05f);
    ASSERT_TRUE(holding->is_playing()) << "one second in";
    run(2.2f); // captured at 3 s; its effects repeat every frame until textTime
    ASSERT_TRUE(captured());
    ASSERT_TRUE(held->is_playing());
    // Restarted every frame, each clip would stand at its start; played once, each has
    // run since its own event.
    EXPECT_NEAR(holding->time(), 2.25f, 0.1f);
    EXPECT_NEAR(held->time(), 0.25f, 0.1f);
}

TEST_F(CapturePoint, WithTheTextTimeBeforeTheHoldTimeTheCaptureClearsItsTextAtOnce) {
    capture->textTime = 2;
    place(0);
    run(3.0f + 2 * kDt);
    EXPECT_TRUE(captured());
    EXPECT_EQ(status->text, "");
    EXPECT_FALSE(capture->isStartTimer);
}

TEST_F(CapturePoint, ChineseTexts) {
    LocalizationManager::GetSingleton()->Language("chinese");
    place(0);
    tick();
    tick();
    EXPECT_EQ(status->text, "占领中");
    run(3.1f);
    EXPECT_EQ(status->text, "成功占领！");
}

TEST(MissionPrompt, ShowsOnceOnArrivalThenTheMarkerRemovesItself) {
    struct Case {
        float showing;    // xianshitime
        int frames_shown; // frames the prompt was seen active
    };
    const Case cases[] = {{0.5f, 30}, {0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showing);
        RulesFixture f;
        zk::GameObject& tank = f.object("PlayerTank");
        tank.transform().set_position({0, 0, 20});
        zk::GameObject& marker = f.object("MissionMarker");
        zk::Ref<zk::GameObject> prompt = &f.object("Prompt");
        ShownFrames& seen = f.object("Watcher").add_component<ShownFrames>();
        seen.watched = prompt;
        prompt->set_active(false);
        zk::GameObject& sound = f.object("PromptSound");
        sound.set_active(false);
        renwutishi& mission = marker.add_component<renwutishi>();
        mission.player = &tank.transform();
        mission.renwu = prompt;
        mission.tishiyinxiao = &sound;
        mission.julixianshi = 5;
        mission.xianshitime = c.showing;
        mission.renwulifetime = 1;
        zk::Ref<zk::GameObject> alive = &marker;
        f.run(0.5f);
        EXPECT_FALSE(prompt->active_self());
        tank.transform().set_position({0, 0, 5}); // at the radius
        f.run(c.showing + 0.2f);
        EXPECT_FALSE(prompt) << "the prompt is destroyed";
        EXPECT_NEAR(seen.frames, c.frames_shown, c.frames_shown > 1 ? 1 : 0);
        EXPECT_FALSE(sound.active_self());
        EXPECT_TRUE(alive);
        f.run(1.0f);
        EXPECT_FALSE(alive) << "the marker removed itself renwulifetime later";
        // Shown once: coming back finds no prompt.
        tank.transform().set_position({0, 0, 0});
        const int before = seen.frames;
        f.run(0.5f);
        EXPECT_EQ(seen.frames, before);
    }
}

TEST(ProximityReveals, LightCompanionOnceAndFollowingObjects) {
    RulesFixture f;
    zk::GameObject& tank = f.object("PlayerTank");
    zk::GameObject& target = f.object("Target");
    tank.transform().set_position({0, 0, 50});
    auto hidden = [&](const char* name) {
        zk::GameObject& go = f.object(name);
        go.set_active(false);
        return &go;
    };
    zk::GameObject *companion = hidden("Companion"), *lit = hidden("Lit"), *icon = hidden("Icon");
    zk::GameObject *once = hidden("Once"), *follows = hidden("Follows");
    juli& light = f.object("Light").add_component<juli>();
    light.player = &tank.transform(), light.target = &target.transform();
    light.others = companion, light.dianliang = lit, light.dianliangtubiao = icon;
    light.julixianshi = 10, light.xiaoshitime = 1;
    julixianshi& reveal = f.object("Reveal").add_component<julixianshi>();
    reveal.player = &tank.transform(), reveal.target = &target.transform();
    reveal.wuti = once, reveal.distance = 10;
    caidan& egg = f.object("Egg").add_component<caidan>();
    egg.player = &tank.transform(), egg.target = &target.transform();
    egg.wuti = follows, egg.distance = 10;

    struct Step {
        float z;       // the tank's distance to the target
        float seconds; // how long it stays
        bool companion, lit, once, follows;
    };
    const Step steps[] = {
        {50, 0.5f, false, false, false, false},
        {10, 0.5f, true, true, true, true},    // arrives exactly at the radius
        {5, 0.7f, true, false, true, true},    // the lit state has lasted its second
        {40, 0.5f, false, false, true, false}, // leaves: only the one-way reveal stays
        {3, 0.2f, true, true, true, true},     // back: lit again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << s.z << " after " << s.seconds << " s");
        tank.transform().set_position({0, 0, s.z});
        f.run(s.seconds);
        EXPECT_EQ(companion->active_self(), s.companion);
        EXPECT_EQ(lit->active_self(), s.lit);
        EXPECT_EQ(icon->active_self(), s.lit);
        EXPECT_EQ(once->active_self(), s.once);
        EXPECT_EQ(follows->active_self(), s.follows);
    }
}

} // namespace

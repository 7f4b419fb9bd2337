/*
 * Checks what the player sees and hears after damage: rising damage numbers, the kill notice with
 * its sound, and the marker over a tank the player hit last. Each test places the components in
 * front of a known camera, ticks the engine and reads back the recorded drawing calls, the voice
 * count or the spawned objects. The kill notice hangs on one global flag: a test raises it, and
 * the effects in the scene both react to it and finally clear it. That flag and the language
 * outlive a test, so the fixture resets them.
 */
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/game_manager.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/weapons/damage_popup.hpp"
#include "game/weapons/damage_xianshi.hpp"
#include "game/weapons/life_time.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 100;

/// A camera at the origin looking along +z, over a 1280 x 720 screen.
class Feedback : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        zk::Screen::set_size(1280, 720);
        // Cleared before and after each test, since a flag left standing would make the next
        // test's effects announce a kill that never happened.
        set_kill_announced(false);
        LocalizationManager::GetSingleton()->Language("american");
        auto& cam = engine.create_object("Main Camera");
        cam.tag = "MainCamera";
        cam.add_component<zk::Camera>();
        engine.subsystem<zk::UiSystem>(); // the drawing pass records from the first frame
    }
    void TearDown() override {
        set_kill_announced(false);
        // Drops the manager along with the language a test chose.
        LocalizationManager::ResetSingleton();
    }
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }
    /// The drawing-pass calls of the last frame made by objects named `name`.
    std::vector<zk::DrawCall> drawn_by(const std::string& name) {
        std::vector<zk::DrawCall> out;
        // Sources read "object/Component". Searching backwards from position 0 is a prefix test,
        // and the added slash keeps an object whose name merely begins the same way from matching.
        for (const auto& c : engine.subsystem<zk::UiSystem>().gui_draw_list().calls)
            if (c.source.rfind(name + "/", 0) == 0) out.push_back(c);
        return out;
    }
    DamagePopup& popup(zk::Vec3 at, int value) {
        auto& go = engine.create_object("Popup");
        go.transform().set_position(at);
        auto& p = go.add_component<DamagePopup>();
        p.DamageValue = value;
        return p;
    }
    // Makes an effect that ends a kill notice after 2 s. With withNotice it also carries the
    // images for both languages; without it, the effect has nothing to announce but still counts
    // the time.
    LifeTime& effect(const std::string& name, bool withNotice) {
        auto& go = engine.create_object(name);
        // Prevents the source from starting on its own, so a voice that is counted was started by
        // the effect.
        go.add_component<zk::AudioSource>().play_on_awake = false;
        auto& l = go.add_component<LifeTime>();
        if (withNotice) {
            l.kill = "kill_notice";
            l.kill_en = "kill_notice_en";
        }
        l.killtime = 2;
        l.EnemyDead = "explosion";
        return l;
    }

    zk::Engine engine{
        zk::EngineConfig{std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content", 1, true}};
};

// A damage value and the colour expected for it.
struct ColourCase {
    int value;
    zk::Color colour;
};

class PopupColours : public Feedback, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(PopupColours, TheNumberIsDrawnInTheColourOfItsSize) {
    popup({0, 0, 10}, GetParam().value);
    engine.tick(kDt);
    const auto calls = drawn_by("Popup");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, std::to_string(GetParam().value));
    EXPECT_EQ(calls[0].color, GetParam().colour);
    EXPECT_EQ(calls[0].font_size, 40);
    // The popup lies on the camera's axis, so it projects to the middle of the 1280 x 720 screen.
    EXPECT_NEAR(calls[0].rect.x, 640, 1) << "at the point's place on the screen";
    EXPECT_NEAR(calls[0].rect.y, 360, 1);
    EXPECT_FLOAT_EQ(calls[0].rect.width, 1000);
    EXPECT_FLOAT_EQ(calls[0].rect.height, 500);
}

// Values on both sides of each threshold: 299 is still white and 300 yellow, 799 still yellow and
// 800 red.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, PopupColours,
    ::testing::Values(ColourCase{299, zk::Color::white()}, ColourCase{300, zk::Color::yellow()},
                      ColourCase{799, zk::Color::yellow()}, ColourCase{800, zk::Color::red()}),
    [](const auto& info) { return "Damage" + std::to_string(info.param.value); });

TEST_F(Feedback, APopupBehindTheCameraDrawsNothingButRisesAndGoes) {
    zk::Ref<zk::GameObject> go = &popup({0, 0, -10}, 500).game_object();
    run(1.4f);
    ASSERT_TRUE(go);
    EXPECT_TRUE(drawn_by("Popup").empty());
    // After 1.4 s at 0.5 units a second the height is 0.7, so the popup moves even when it is not
    // drawn.
    EXPECT_NEAR(go->transform().position().y, 0.7f, 0.02f) << "half a unit a second";
    run(0.15f);
    EXPECT_FALSE(go) << "removed after 1.5 s";
}

TEST_F(Feedback, ARisingPopupFollowsItsPointUpTheScreen) {
    DamagePopup& p = popup({0, 0, 10}, 100);
    engine.tick(kDt);
    const float first = drawn_by("Popup").at(0).rect.y;
    run(1.0f);
    // Screen y grows downwards, so a rising point gets a smaller value.
    EXPECT_LT(drawn_by("Popup").at(0).rect.y, first - 20) << "higher on the screen";
    EXPECT_NEAR(p.mTarget.y, 0.5f, 0.02f);
}

// One combination of language and effect, with the image and the number of voices it should
// produce.
struct NoticeCase {
    const char* language;
    bool withNotice;
    const char* image; // drawn while announcing; empty: nothing
    int sounds;
};

class KillNotice : public Feedback, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(KillNotice, AKillIsAnnouncedForKilltimeByEffectsThatCarryTheNotice) {
    const NoticeCase& c = GetParam();
    LocalizationManager::GetSingleton()->Language(c.language);
    set_kill_announced(true);
    zk::Ref<zk::GameObject> go = &effect("Boom", c.withNotice).game_object();
    engine.tick(kDt);
    EXPECT_EQ(engine.subsystem<zk::AudioSystem>().voice_count(), c.sounds);
    const auto calls = drawn_by("Boom");
    if (*c.image) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].image, c.image);
        EXPECT_EQ(calls[0].rect, (zk::Rect{515, 100, 256, 144}));
    } else {
        EXPECT_TRUE(calls.empty());
    }
    // With the tick above this makes 1.91 s, just short of the killtime of 2; the next 0.1 s goes
    // past it.
    run(1.9f);
    EXPECT_TRUE(kill_announced());
    run(0.1f);
    EXPECT_FALSE(kill_announced()) << "even an effect without the notice ends it";
    EXPECT_TRUE(drawn_by("Boom").empty());
    // Ending the notice does not remove the effect, which goes later, by its own time; 5.11 s have
    // passed here.
    run(3.1f);
    EXPECT_FALSE(go) << "the effect lives its Lifetime";
}

INSTANTIATE_TEST_SUITE_P(Effects, KillNotice,
                         ::testing::Values(NoticeCase{"american", true, "kill_notice_en", 1},
                                           NoticeCase{"chinese", true, "kill_notice", 1},
                                           NoticeCase{"american", false, "", 0}),
                         [](const auto& info) {
                             return std::string(info.param.language) +
                                    (info.param.withNotice ? "Notice" : "Plain");
                         });

TEST_F(Feedback, ASecondKillDoesNotLengthenTheNotice) {
    set_kill_announced(true);
    effect("First", true);
    run(1.0f);
    set_kill_announced(true); // the second kill, with its own effect
    effect("Second", true);
    // At 1.95 s after the first kill both effects still draw. The second has counted 0.95 s by
    // then and would need until 3 s if the notice followed its count.
    run(0.95f);
    EXPECT_TRUE(kill_announced());
    EXPECT_FALSE(drawn_by("Second").empty());
    run(0.1f);
    EXPECT_FALSE(kill_announced()) << "ended by the first effect's count, 2 s after the first kill";
    EXPECT_TRUE(drawn_by("First").empty());
    EXPECT_TRUE(drawn_by("Second").empty());
}

TEST_F(Feedback, WithoutAKillTheEffectStaysQuiet) {
    effect("Boom", true);
    run(0.5f);
    EXPECT_EQ(engine.subsystem<zk::AudioSystem>().voice_count(), 0);
    EXPECT_TRUE(drawn_by("Boom").empty());
    // The effect's clock stands still until a kill is announced, so waiting beforehand does not
    // shorten the notice.
    EXPECT_FLOAT_EQ(engine.find("Boom")->get_component<LifeTime>()->time, 0);
}

/// The battle manager with the player controls holding the player's tank "Player", and
/// an enemy tank with the marker.
class HitMarker : public Feedback {
  protected:
    void SetUp() override {
        // The override replaces the base version, so the camera, screen size and flag reset have
        // to be requested explicitly.
        Feedback::SetUp();
        auto& manager = engine.create_object("GameManager");
        controls = &engine.create_object("Controls").add_component<TankController>();
        manager.add_component<GameManager>().TankControl = controls;
        player = &engine.create_object("Player");
        controls->TargetTank = &player->add_component<Tank>();
        auto& enemy = engine.create_object("Enemy");
        enemy.transform().set_position({10, 0, 20});
        target = &enemy.add_component<Tank>();
        marker = &engine.create_object("Marker");
        // The marker serves as an inactive template; the tests count its copies.
        marker->set_active(false);
        enemy.add_component<DamageXianshi>().tank = marker;
        engine.tick(kDt);
    }
    // Counts the copies by name, leaving out the template, and checks the height of each. The
    // enemy stands at y = 0, so 5 is also the world height.
    int markers() const {
        int n = 0;
        for (auto& go : engine.objects())
            if (go->name == "Marker" && go.get() != marker) {
                ++n;
                EXPECT_NEAR(go->transform().position().y, 5, 1e-4f) << "5 units above the tank";
            }
        return n;
    }

    TankController* controls = nullptr;
    zk::GameObject *player = nullptr, *marker = nullptr;
    Tank* target = nullptr;
};

TEST_F(HitMarker, AMarkerAppearsEveryFrameWhileThePlayerHitLast) {
    EXPECT_EQ(markers(), 0);
    auto& other = engine.create_object("Ally");
    target->LatestHit = &other;
    run(0.03f);
    EXPECT_EQ(markers(), 0) << "another tank hit last";
    auto& namesake = engine.create_object("Player"); // compared by name, not identity
    target->LatestHit = &namesake;
    run(0.03f);
    // Three ticks of 0.01 s give three markers, one per frame, and none has been removed yet.
    EXPECT_EQ(markers(), 3);
}

} // namespace

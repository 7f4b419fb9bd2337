/*
 * Tests how the player's shots, shell kinds and reload display work together, with the launcher,
 * controls and widgets wired up by hand. A press goes through TankController::fire, and the
 * launcher then sends out a copy of its Missile template and reloads. Two widgets follow the same
 * launcher: changeGun switches the shell kind once no reload is running, and danyao shows the time
 * left. The chosen language lives in the LocalizationManager singleton, so the fixture sets it
 * first and resets it at the end. The number-key tests need none of this wiring and use the plain
 * weapons fixture.
 */
#include "engine/core/engine.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/weapons/change_gun.hpp"
#include "game/weapons/danyao.hpp"
#include "game/weapons/danyaoqiehuan.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include "weapons_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// The player's tank with a one-round magazine (ReloadTime 2), the player controls, and
/// the ammunition widgets: the shell-kind switch with its button, label, images and
/// notice, and the reload countdown with its "mask" fill.
class Ammunition : public WeaponsTest {
  protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        LocalizationManager::GetSingleton()->Language("american");
        controls = &engine.create_object("Controls").add_component<TankController>();

        auto& tank = engine.create_object("PlayerTank");
        auto& muzzle = engine.create_object("Muzzle");
        muzzle.transform().set_parent(&tank.transform(), false);
        gun = &muzzle.add_component<WeaponLauncher>();
        // With a single round each shot empties the magazine and starts a reload, the state most
        // of these tests look at.
        gun->Ammo = gun->AmmoMax = 1;
        gun->ReloadTime = 2;
        gun->FireRate = 0.05f;
        // The reserve of shells. A reload takes one from it, so one shot brings it from 5 to 4.
        gun->danyaoshu = 5;
        gun->SoundReloading = "reload";
        gun->SoundReloaded = "reloaded";
        weapons = &tank.add_component<WeaponController>();
        weapons->WeaponLauncher = gun;
        controls->TargetTank = &tank.add_component<Tank>();

        ap = &shell_template("AP");
        he = &shell_template("HE");
        gun->Missile = ap;

        auto& hud = engine.create_object("Ammo");
        kind = &hud.add_component<changeGun>();
        kind->WeaponLauncher = gun;
        kind->WeaponController = weapons;
        kind->AP = ap;
        kind->HE = he;
        kind->APimage = &widget("APimage", hud);
        kind->HEimage = &widget("HEimage", hud);
        kind->Text = &widget("Empty", hud);
        kind->jipao = &widget("jipao", hud);
        // Hidden from the start, because the switch does not apply a shell kind while this object
        // is shown.
        kind->jipao->set_active(false);
        button = &widget("ShellButton", hud).add_component<zk::Button>();
        kind->change = button;
        label = &widget("Label", hud).add_component<zk::Text>();
        kind->danyaoText = label;

        auto& panel = widget("Countdown", hud);
        countdown = &panel.add_component<danyao>();
        countdown->WeaponLauncher = gun;
        countdown->danyao1 = &panel;
        countdown->timerText = &widget("Time", panel).add_component<zk::Text>();
        // The countdown is never handed this image; it has to find it by the name "mask", so the
        // name must stay.
        fill = &widget("mask", panel).add_component<zk::Image>();
        run(1.0f); // past the first fire interval
    }
    // Without this a language chosen by one test would carry over into the next.
    void TearDown() override { LocalizationManager::ResetSingleton(); }

    zk::GameObject& widget(const std::string& name, zk::GameObject& parent) {
        auto& go = engine.create_object(name);
        go.transform().set_parent(&parent.transform(), false);
        return go;
    }
    zk::GameObject& shell_template(const std::string& name) {
        auto& go = engine.create_object(name);
        // Inactive, so the template itself takes no part in the scene.
        go.set_active(false);
        return go;
    }
    /// Copies of a projectile template now in the scene (the template itself not counted).
    int fired(const zk::GameObject& from) const {
        int n = 0;
        // Copies carry the template's name, so the name finds them and the pointer comparison
        // leaves out the template.
        for (auto& go : engine.objects())
            if (go->name == from.name && go.get() != &from) ++n;
        return n;
    }
    // An empty reference counts as not shown, and so does an object whose parent is hidden.
    bool shown(const zk::Ref<zk::GameObject>& go) const { return go && go->active_in_hierarchy(); }
    /// A press of the fire button, as the controls make it.
    void press_fire() {
        controls->fire();
        // The launcher needs this frame to act on the press, so one step of the reload has already
        // passed on return.
        engine.tick(kDt);
    }

    TankController* controls = nullptr;
    WeaponLauncher* gun = nullptr;
    WeaponController* weapons = nullptr;
    zk::GameObject *ap = nullptr, *he = nullptr;
    changeGun* kind = nullptr;
    zk::Button* button = nullptr;
    zk::Text* label = nullptr;
    danyao* countdown = nullptr;
    zk::Image* fill = nullptr;
};

TEST_F(Ammunition, TheArmourPiercingKindIsAppliedWhenTheBattleStarts) {
    EXPECT_EQ(gun->Missile.get(), ap);
    EXPECT_TRUE(shown(kind->APimage));
    EXPECT_FALSE(shown(kind->HEimage));
    EXPECT_EQ(weapons->danyao1.get(), kind->APimage.get());
    EXPECT_FALSE(shown(kind->Text)) << "five shells in reserve";
    EXPECT_EQ(label->text, "Armor-piercing");
}

struct PressCase {
    const char* language;
    int presses;
    const char* label;
    bool highExplosive;
};

class KindPresses : public Ammunition, public ::testing::WithParamInterface<PressCase> {};

TEST_P(KindPresses, PressesDuringAReloadTakeEffectWhenItEnds) {
    const PressCase& c = GetParam();
    LocalizationManager::GetSingleton()->Language(c.language);
    press_fire();
    ASSERT_EQ(fired(*ap), 1);
    ASSERT_TRUE(gun->Reloading);
    // Each press flips the chosen kind, so two presses come back to armour-piercing. The label
    // follows at once, while the launcher's Missile and the images wait for the reload to end.
    for (int i = 0; i < c.presses; ++i) {
        button->click();
        engine.tick(kDt);
    }
    EXPECT_EQ(label->text, c.label);
    EXPECT_EQ(gun->Missile.get(), ap) << "the loaded shell keeps its kind during the reload";
    EXPECT_TRUE(shown(kind->APimage));

    // Just over the two-second ReloadTime, so the choice has been applied by now.
    run(2.1f);
    ASSERT_FALSE(gun->Reloading);
    zk::GameObject* next = c.highExplosive ? he : ap;
    EXPECT_EQ(gun->Missile.get(), next);
    EXPECT_EQ(shown(kind->HEimage), c.highExplosive);
    EXPECT_EQ(shown(kind->APimage), !c.highExplosive);
    EXPECT_EQ(weapons->danyao1.get(), c.highExplosive ? kind->HEimage.get() : kind->APimage.get());
    press_fire();
    EXPECT_EQ(fired(*he), c.highExplosive ? 1 : 0) << "the next shot is the kind chosen";
}

INSTANTIATE_TEST_SUITE_P(Labels, KindPresses,
                         ::testing::Values(PressCase{"american", 1, "High-explosive", true},
                                           PressCase{"american", 2, "Armor-piercing", false},
                                           PressCase{"chinese", 1, "高爆弹", true},
                                           PressCase{"chinese", 2, "穿甲弹", false}),
                         [](const auto& info) {
                             // Builds names such as "american1". The labels cannot serve, since
                             // they hold hyphens or Chinese characters and test names should keep
                             // to plain letters and digits.
                             return std::string(info.param.language) +
                                    std::to_string(info.param.presses);
                         });

TEST_F(Ammunition, WhileJipaoIsShownTheKindIsNotApplied) {
    kind->jipao->set_active(true);
    // The press is remembered though not applied: hiding jipao below brings in the high-explosive
    // kind without another press.
    button->click();
    run(0.1f);
    EXPECT_EQ(gun->Missile.get(), ap);
    EXPECT_TRUE(shown(kind->APimage));
    EXPECT_FALSE(shown(kind->HEimage));
    kind->jipao->set_active(false);
    run(0.02f);
    EXPECT_EQ(gun->Missile.get(), he);
    EXPECT_TRUE(shown(kind->HEimage));
}

// A reserve level and what a press of fire must then lead to. `armed` is whether the reload
// countdown starts. Half a shell lies between the two thresholds: it is more than none, so the
// notice stays hidden, yet too little for a shot.
struct ReserveCase {
    float reserve;
    bool notice, armed, fires;
};

class Reserves : public Ammunition, public ::testing::WithParamInterface<ReserveCase> {};

TEST_P(Reserves, TheReserveDecidesTheNoticeTheCountdownAndTheShot) {
    const ReserveCase& c = GetParam();
    gun->danyaoshu = c.reserve;
    press_fire();
    run(0.1f);
    EXPECT_EQ(shown(kind->Text), c.notice);
    EXPECT_EQ(countdown->isStartTimer, c.armed);
    EXPECT_EQ(fired(*ap), c.fires ? 1 : 0);
    // A refused shot leaves the round in the magazine, so Ammo stays at 1.
    EXPECT_EQ(gun->Ammo, c.fires ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, Reserves,
                         ::testing::Values(ReserveCase{0, true, false, false},
                                           ReserveCase{0.5f, false, false, false},
                                           ReserveCase{3, false, true, true}),
                         [](const auto& info) {
                             // The reserve is named in tenths, so 0.5 gives "Tenths5", because a
                             // test name cannot hold a decimal point.
                             return "Tenths" +
                                    std::to_string(static_cast<int>(info.param.reserve * 10));
                         });

TEST_F(Ammunition, TheCountdownFillStaysFullForHalfTheReloadThenEmpties) {
    press_fire();
    EXPECT_EQ(countdown->timerText->text, "2.0S");
    EXPECT_FLOAT_EQ(countdown->cdTime, 2);
    struct Sample {
        float at;
        // The samples fit time left divided by time passed, drawn as full above 1. At 0.5 s that
        // is 1.5 / 0.5 = 3, so full; at 1.33 s it is 0.67 / 1.33, about 0.5; at 1.9 s it is 0.1 /
        // 1.9, about 0.05.
        float fill;
        const char* text;
    };
    // Times since the press; the first frame after it has counted one step already.
    const std::vector<Sample> samples{
        {0.5f, 1, "1.5S"}, {1.0f, 1, "1.0S"}, {1.33f, 0.5f, "0.7S"}, {1.9f, 0.05f, "0.1S"}};
    float now = kDt;
    for (const Sample& s : samples) {
        // Runs only the gap since the previous sample, as the sample times count from the press.
        run(s.at - now);
        now = s.at;
        SCOPED_TRACE(s.at);
        EXPECT_NEAR(fill->drawn_fill(), s.fill, 0.02f);
        EXPECT_EQ(countdown->timerText->text, s.text);
        // The press stays switched on for the whole countdown and is cleared when it finishes, as
        // checked below.
        EXPECT_TRUE(controls->kaiguan);
    }
    run(2.0f - now);
    EXPECT_NEAR(fill->drawn_fill(), 0, 0.01f);
    run(0.05f);
    EXPECT_EQ(countdown->timerText->text, "Finish");
    EXPECT_FALSE(countdown->isStartTimer);
    EXPECT_FALSE(controls->kaiguan) << "the press is used up";
    EXPECT_FLOAT_EQ(countdown->time, 0);
    EXPECT_FLOAT_EQ(fill->fill_amount, 0);
    EXPECT_FLOAT_EQ(gun->danyaoshu, 4) << "the reserve fell once, when the reload started";
}

TEST_F(Ammunition, TheCountdownEndsInChineseWithTheChineseWord) {
    // Set before the press; the finishing word must follow the language in use, not the one set by
    // the fixture.
    LocalizationManager::GetSingleton()->Language("chinese");
    press_fire();
    run(2.1f);
    EXPECT_EQ(countdown->timerText->text, "完毕");
}

TEST_F(Ammunition, AHiddenCountdownPanelArmsNothing) {
    countdown->danyao1->set_active(false);
    press_fire();
    run(0.1f);
    EXPECT_FALSE(countdown->isStartTimer);
    EXPECT_EQ(fired(*ap), 1) << "the gun itself still fires";
}

struct KeyCase {
    std::vector<const char*> keys;
    // Counted from zero, so the key Alpha1 goes with panel 0.
    int panel; // shown afterwards; -1: all three unchanged
};

class NumberKeys : public WeaponsTest, public ::testing::WithParamInterface<KeyCase> {};

// When several keys are down, the highest number wins, not the order of pressing: Alpha3 with
// Alpha1 shows the third panel.
TEST_P(NumberKeys, TheLastNumberKeyDownShowsItsPanelAlone) {
    auto& keys = engine.create_object("Keys").add_component<danyaoqiehuan>();
    std::vector<zk::GameObject*> panels;
    for (int i = 0; i < 3; ++i)
        panels.push_back(&engine.create_object("Panel"));
    keys.danyao1 = panels[0];
    keys.danyao2 = panels[1];
    keys.danyao3 = panels[2];
    engine.tick(kDt);
    for (const char* k : GetParam().keys)
        engine.input.set_key(k, true);
    // All the keys go down before this one tick, so the component sees them together in a single
    // frame.
    engine.tick(kDt);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panels[static_cast<size_t>(i)]->active_self(),
                  GetParam().panel < 0 || i == GetParam().panel)
            << "panel " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Keys, NumberKeys,
                         ::testing::Values(KeyCase{{"Alpha1"}, 0}, KeyCase{{"Alpha2"}, 1},
                                           KeyCase{{"Alpha3"}, 2}, KeyCase{{"Alpha3", "Alpha1"}, 2},
                                           KeyCase{{"Alpha1", "Alpha2"}, 1},
                                           KeyCase{{"Alpha4"}, -1}),
                         [](const auto& info) {
                             std::string name;
                             for (const char* k : info.param.keys)
                                 name += k;
                             return name;
                         });

} // namespace

/*
 * Drives the player's controls through a small hand-built scene and checks what they change: the
 * adopted tank, the view list, the aiming widgets, the stick and the ammunition. The fixture puts
 * the controller, the follow camera and the radar on one camera object, and a test then adds tanks
 * and ticks the engine, since a tank is adopted during a tick and not when it is created. Input
 * comes in as a button click, the static fire flag, simulated keys or a direct call, and shots are
 * read back as a drop in the current launcher's ammunition. The last test needs no scene and looks
 * only at the key binding text.
 */
#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/joystick.hpp"
#include "game/battle/fire_down.hpp"
#include "game/battle/radar_system.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/cameras/camera_follow.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

namespace {

constexpr float kDt = 1.0f / 120;

/// The battle camera with the follow camera, the player controller and the radar, its
/// aiming widgets, buttons and sticks, and a way to put player tanks in the scene.
class PlayerControls : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        // The flag is static, so it outlives each test's engine. It is cleared both here and in
        // TearDown, because a value left true would fire shots in the next test and upset its
        // ammunition counts.
        FireDown::FireButton = false;
        auto& cam = engine.create_object("BattleCamera");
        cam.add_component<zk::Camera>();
        // The controller before the follow camera: it aims the camera at the gun before
        // the camera's own search would take the tank's object.
        controller = &cam.add_component<TankController>();
        follow = &cam.add_component<CameraFollow>();
        radar = &cam.add_component<RadarSystem>();
        // The loop takes the addresses of the three member pointers in order to fill them. The
        // widgets start inactive, so a test that later finds them active knows that the controller
        // showed them.
        for (auto* w : {&aim, &mask, &ammo_ui}) {
            *w = &engine.create_object("Widget");
            (*w)->set_active(false);
        }
        controller->miaozhunUI = aim;
        controller->miaozhunUIMask = mask;
        controller->danyaoUI = ammo_ui;
        fire_button = &engine.create_object("Fire").add_component<zk::Button>();
        controller->Fire = fire_button;
        left = &engine.create_object("LeftStick").add_component<zk::Joystick>();
        controller->joystick = left;
    }
    void TearDown() override { FireDown::FireButton = false; }

    /// A tank with a gun node, a sight camera and two launchers (fire rate 0, so every
    /// frame can fire).
    Tank& add_tank(bool is_mine, const std::string& name = "PlayerTank") {
        // Builds the hierarchy from the root down and sets IsMine before returning. Adoption
        // happens in a tick, so the flag counts as long as the caller has not ticked in between.
        auto& go = engine.create_object(name);
        auto& gun = engine.create_object("Gun");
        gun.transform().set_parent(&go.transform(), false);
        auto& sight = engine.create_object("Sight");
        sight.transform().set_parent(&gun.transform(), false);
        sight.add_component<zk::Camera>().set_enabled(false);
        auto& weapons = engine.create_object("Weapons");
        weapons.transform().set_parent(&go.transform(), false);
        for (int i = 0; i < 2; ++i) {
            auto& muzzle = engine.create_object("Muzzle");
            muzzle.transform().set_parent(&weapons.transform(), false);
            auto& l = muzzle.add_component<WeaponLauncher>();
            l.FireRate = 0;
            l.Ammo = l.AmmoMax = 100;
            l.danyaoshu = 5;
        }
        // WeaponLists[0] is read straight after the component is added, so the launchers above
        // have to exist by then.
        auto& wc = weapons.add_component<WeaponController>();
        wc.WeaponLauncher = wc.WeaponLists[0];
        auto& tank = go.add_component<Tank>();
        tank.MainGun = &gun;
        go.add_component<TankPlayer>().IsMine = is_mine;
        return tank;
    }
    // Reads the launcher selected at the moment of the call, so after a shell switch it counts the
    // other launcher's rounds.
    int ammo(const Tank& t) const { return t.weapon->GetCurrentWeapon()->Ammo; }

    // The engine owns the objects, and the pointers below only refer to them. Each test gets a new
    // fixture and so an empty scene.
    zk::Engine engine{zk::EngineConfig{}};
    CameraFollow* follow = nullptr;
    RadarSystem* radar = nullptr;
    TankController* controller = nullptr;
    zk::GameObject *aim = nullptr, *mask = nullptr, *ammo_ui = nullptr;
    zk::Button* fire_button = nullptr;
    zk::Joystick* left = nullptr;
};

TEST_F(PlayerControls, AdoptsOnlyATankMarkedAsMine) {
    Tank& theirs = add_tank(false, "Other");
    engine.tick(kDt);
    engine.tick(kDt);
    EXPECT_FALSE(controller->TargetTank);
    EXPECT_EQ(follow->Cameras.size(), 1u);
    // Changing the flag on an existing tank is enough: the search goes on in later frames while no
    // tank is held, so the next tick adopts it.
    theirs.get_component<TankPlayer>()->IsMine = true;
    engine.tick(kDt);
    EXPECT_EQ(controller->TargetTank.get(), &theirs);
    EXPECT_EQ(follow->Cameras.size(), 2u) << "the sight camera joins the view list";
    EXPECT_EQ(radar->Player.get(), &theirs.game_object());
}

TEST_F(PlayerControls, StartShowsTheAimingWidgetsAndATankLossIsNoticed) {
    Tank& first = add_tank(true);
    engine.tick(kDt);
    EXPECT_TRUE(controller->miaozhun);
    EXPECT_TRUE(aim->active_self() && mask->active_self() && ammo_ui->active_self());
    ASSERT_EQ(controller->TargetTank.get(), &first);
    EXPECT_EQ(follow->Target.get(), first.MainGun.get()) << "the follow camera orbits the gun node";
    engine.destroy(first.game_object());
    engine.tick(kDt);
    EXPECT_FALSE(controller->TargetTank);
    Tank& second = add_tank(true, "Replacement");
    engine.tick(kDt);
    EXPECT_EQ(controller->TargetTank.get(), &second);
    // Three entries: the battle camera, the destroyed tank's sight and the replacement's sight.
    EXPECT_EQ(follow->Cameras.size(), 3u) << "the lost tank's sight stays as an empty entry";
}

TEST_F(PlayerControls, HoldingFireFiresEveryFrameAndAClickFiresOnce) {
    Tank& tank = add_tank(true);
    engine.tick(kDt);
    engine.tick(kDt);
    // The click fires at once, without a tick, taking the count from 100 to 99. The five ticks
    // with the flag held then take one round each, down to 94.
    fire_button->click();
    EXPECT_EQ(ammo(tank), 99);
    EXPECT_TRUE(controller->kaiguan);
    FireDown::FireButton = true;
    for (int i = 0; i < 5; ++i)
        engine.tick(kDt);
    EXPECT_EQ(ammo(tank), 94);
    FireDown::FireButton = false;
    engine.tick(kDt);
    EXPECT_EQ(ammo(tank), 94);
}

TEST_F(PlayerControls, TwoCameraSwitchesReturnToTheFirstViewWithTheWidgetsShown) {
    add_tank(true);
    engine.tick(kDt);
    engine.tick(kDt);
    ASSERT_EQ(follow->Cameras.size(), 2u);
    // With two views the index goes 0, 1 and back to 0. The widgets belong to the first view, so
    // they are hidden at index 1.
    controller->camera();
    EXPECT_EQ(follow->indexCamera, 1);
    EXPECT_FALSE(controller->miaozhun);
    EXPECT_FALSE(aim->active_self());
    controller->camera();
    EXPECT_EQ(follow->indexCamera, 0);
    EXPECT_TRUE(controller->miaozhun);
    EXPECT_TRUE(aim->active_self() && mask->active_self() && ammo_ui->active_self());
}

TEST_F(PlayerControls, DesktopKeysDriveSwitchAndFire) {
    Tank& tank = add_tank(true);
    engine.tick(kDt);
    engine.tick(kDt);
    // The keys act through the on-screen stick: W gives vertical 1 and A gives horizontal -1, the
    // same fields that a finger would move.
    engine.input.set_key("W", true);
    engine.input.set_key("A", true);
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(left->vertical, 1);
    EXPECT_FLOAT_EQ(left->horizontal, -1);
    engine.input.set_key("W", false);
    engine.input.set_key("A", false);
    engine.tick(kDt);
    EXPECT_FLOAT_EQ(left->vertical, 0) << "releasing the keys springs the stick back";

    // The key is down for exactly one tick, so a single switch is expected, from launcher 0 to
    // launcher 1.
    engine.input.set_key(desktop_keys::kSwitchShell, true);
    engine.tick(kDt);
    engine.input.set_key(desktop_keys::kSwitchShell, false);
    EXPECT_EQ(tank.weapon->CurrentWeapon, 1);

    engine.input.set_key(desktop_keys::kSwitchCamera, true);
    engine.tick(kDt);
    engine.input.set_key(desktop_keys::kSwitchCamera, false);
    EXPECT_EQ(follow->indexCamera, 1);

    // Taken after the shell switch, so both readings come from the second launcher. Three ticks
    // with the key held cost three rounds.
    const int before = ammo(tank);
    engine.input.set_key(desktop_keys::kFire, true);
    for (int i = 0; i < 3; ++i)
        engine.tick(kDt);
    engine.input.set_key(desktop_keys::kFire, false);
    EXPECT_EQ(ammo(tank), before - 3);
}

TEST_F(PlayerControls, PausedControlsIgnoreKeys) {
    Tank& tank = add_tank(true);
    engine.tick(kDt);
    engine.tick(kDt);
    // The engine still ticks at time scale 0, so the keys do reach a frame; the unchanged launcher
    // index and the full 100 rounds show that the controls ignored them.
    engine.time.time_scale = 0;
    engine.input.set_key(desktop_keys::kSwitchShell, true);
    engine.input.set_key(desktop_keys::kFire, true);
    engine.tick(kDt);
    EXPECT_EQ(tank.weapon->CurrentWeapon, 0);
    EXPECT_EQ(ammo(tank), 100);
}

TEST(KeyBindings, ListEveryDesktopKeyInBothLanguages) {
    // The loop variable is a std::string, so the comparisons with "chinese" below compare text and
    // not pointers.
    for (const std::string language : {"chinese", "american"}) {
        const std::string text = desktop_key_bindings(language);
        for (const char* key : {"W/S/A/D", "Q", "C", "U", "I", "Esc", "1/2/3", "F11", "Start"})
            EXPECT_NE(text.find(key), std::string::npos) << language << " misses " << key;
        // A bare F would already be found in "F11", so these letters are looked up together with
        // the colon that follows them, which is full-width in the Chinese text.
        for (const char* key : {"F", "R"})
            EXPECT_NE(text.find(key + std::string(language == "chinese" ? "：" : ":")),
                      std::string::npos)
                << language << " misses " << key;
        EXPECT_NE(text.find(language == "chinese" ? "E（按住）" : "E (hold)"), std::string::npos)
            << language << " misses E";
    }
    // Fails if both languages return the same text, for instance when one falls back to the other.
    EXPECT_NE(desktop_key_bindings("chinese"), desktop_key_bindings("american"));
}

} // namespace

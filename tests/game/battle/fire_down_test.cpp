#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_scene.hpp"
#include "game/battle/fire_down.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

namespace {

/// An on-screen fire button and a player tank whose gun may fire every frame.
class FireButtonHold : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        FireDown::FireButton = false;
        auto& e = scene.engine;
        auto& button = scene.widget("FireButton", {300, -200}, {80, 80});
        button.add_component<zk::Image>();
        button.add_component<FireDown>();
        auto& tank_go = e.create_object("PlayerTank");
        auto& muzzle = e.create_object("Muzzle");
        muzzle.transform().set_parent(&tank_go.transform(), false);
        gun = &muzzle.add_component<WeaponLauncher>();
        gun->FireRate = 0;
        gun->Ammo = gun->AmmoMax = 100;
        gun->danyaoshu = 5;
        tank_go.add_component<WeaponController>().WeaponLauncher = gun;
        tank_go.add_component<Tank>();
        tank_go.add_component<TankPlayer>().IsMine = true;
        e.create_object("Camera").add_component<TankController>();
        // Two frames pass before any input, which keeps start-up work out of the counted frames.
        scene.frame();
        scene.frame();
    }
    void TearDown() override { FireDown::FireButton = false; }
    zk::test::UiScene scene;
    WeaponLauncher* gun = nullptr;
};

TEST_F(FireButtonHold, FiresEveryFrameWhileThePointerHoldsIt) {
    ASSERT_EQ(scene.ui().script_press("FireButton"), "");
    scene.frame();
    EXPECT_TRUE(FireDown::FireButton);
    scene.frame();
    scene.frame();
    // Three frames have run since the press, so 100 - 3 = 97: the frame that first sees the press
    // already fires.
    EXPECT_EQ(gun->Ammo, 97);
    ASSERT_EQ(scene.ui().script_release("FireButton"), "");
    scene.frame();
    EXPECT_FALSE(FireDown::FireButton);
    scene.frame();
    EXPECT_EQ(gun->Ammo, 97) << "the release is seen before the controller's step";
}

TEST_F(FireButtonHold, AFreeCursorFiresOnlyOffTheWidgetsACapturedOneAnywhere) {
    scene.widget("Panel", {-300, 200}, {80, 80}).add_component<zk::Image>();
    auto& in = scene.engine.input;
    // With touch in use the cursor stays free and is a pointer like a finger.
    in.touch_in_use = true;
    scene.frame();
    in.set_mouse_position({100, 500}); // over the panel
    in.set_mouse_button(0, true);
    scene.frame();
    scene.frame();
    in.set_mouse_button(0, false);
    scene.frame();
    EXPECT_EQ(gun->Ammo, 100) << "pressing a widget is not a shot";
    in.set_mouse_position({700, 500}); // over nothing
    in.set_mouse_button(0, true);
    scene.frame();
    scene.frame();
    in.set_mouse_button(0, false);
    scene.frame();
    EXPECT_EQ(gun->Ammo, 98);
    EXPECT_FALSE(in.cursor_locked);

    // On a desktop the battle captures the cursor (mouse look) and its button is the
    // trigger wherever the hidden pointer is.
    in.touch_in_use = false;
    scene.frame();
    ASSERT_TRUE(in.cursor_locked);
    in.set_mouse_position({100, 500});
    in.set_mouse_button(0, true);
    scene.frame();
    in.set_mouse_button(0, false);
    scene.frame();
    EXPECT_EQ(gun->Ammo, 97);
}

} // namespace

/*
 * Drives a WeaponController through a running engine and checks which launcher is current, which
 * widgets show and when a launch is accepted. Each test starts with build(), which hangs launchers
 * under a Tank, adds the controller and runs past the first fire interval. The tests then switch
 * or launch, let time pass with run(), and read the counters of the launchers through launcher(i).
 * An index given to launcher() must be below the count passed to build().
 */
#include "engine/core/engine.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

namespace {

constexpr float kDt = 1.0f / 100;

class Guns : public ::testing::Test {
  protected:
    // The 1e-4 margin absorbs the rounding of the summed steps, so run(0.5f) makes 50 ticks and
    // not 51.
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }
    void build(int launchers) {
        zk::set_console_log(false);
        auto& root = engine.create_object("Tank");
        // The launchers come before the controller because WeaponLists is indexed as soon as the
        // controller has been added.
        for (int i = 0; i < launchers; ++i) {
            auto& muzzle = engine.create_object("Muzzle" + std::to_string(i));
            muzzle.transform().set_parent(&root.transform(), false);
            muzzle.add_component<WeaponLauncher>();
        }
        for (auto* w : {&danyao1, &danyao2, &miaozhun})
            *w = &engine.create_object("Widget");
        controller = &root.add_component<WeaponController>();
        controller->player = &root;
        controller->danyao1 = danyao1;
        controller->danyao2 = danyao2;
        controller->miaozhun = miaozhun;
        if (launchers > 0) controller->WeaponLauncher = controller->WeaponLists[0];
        // Past the first interval: a fresh launcher counts from a shot at time 0.
        run(1.1f);
    }
    WeaponLauncher& launcher(int i) { return *controller->WeaponLists[static_cast<size_t>(i)]; }
    zk::Engine engine{zk::EngineConfig{}};
    WeaponController* controller = nullptr;
    zk::GameObject *danyao1 = nullptr, *danyao2 = nullptr, *miaozhun = nullptr;
};

TEST_F(Guns, TheCurrentLauncherIsActiveAndSwitchingCycles) {
    build(2);
    EXPECT_TRUE(launcher(0).OnActive);
    EXPECT_FALSE(launcher(1).OnActive);
    controller->SwitchWeapon();
    EXPECT_EQ(controller->CurrentWeapon, 1);
    // With slot 1 of 0..1 current, the last slot is the current one and danyao1 shows. Back at
    // slot 0 the last slot is not current, so danyao2 shows instead.
    EXPECT_TRUE(danyao1->active_self() && miaozhun->active_self())
        << "the last slot's pass decides";
    EXPECT_FALSE(danyao2->active_self());
    controller->SwitchWeapon();
    EXPECT_EQ(controller->CurrentWeapon, 0);
    EXPECT_FALSE(danyao1->active_self());
    EXPECT_TRUE(danyao2->active_self());
    controller->CurrentWeapon = 5;
    EXPECT_EQ(controller->GetCurrentWeapon(), nullptr);
}

TEST_F(Guns, SwitchingOneLauncherReshowsTheFirstWidgetSet) {
    build(1);
    danyao1->set_active(false);
    // With one launcher the index wraps from 0 to 0, and that only slot is also the last, so
    // danyao1 comes back on.
    controller->SwitchWeapon();
    EXPECT_EQ(controller->CurrentWeapon, 0);
    EXPECT_TRUE(danyao1->active_self());
    EXPECT_FALSE(danyao2->active_self());
}

TEST_F(Guns, TheFireIntervalIsMoreThanTwiceTheFireRate) {
    build(1);
    WeaponLauncher& gun = launcher(0);
    gun.FireRate = 0.5f;
    // LaunchWeapon() without an index fires nothing at a reserve of 0, so the gun needs some here.
    gun.danyaoshu = 3;
    controller->LaunchWeapon();
    EXPECT_EQ(gun.Ammo, 9);
    run(0.9f);
    controller->LaunchWeapon();
    EXPECT_EQ(gun.Ammo, 9) << "0.9 s later is refused";
    run(0.11f);
    controller->LaunchWeapon();
    EXPECT_EQ(gun.Ammo, 8) << "1.01 s later fires";
}

TEST_F(Guns, AnIndexedLaunchSkipsTheReserveTest) {
    build(2);
    launcher(0).danyaoshu = 0;
    controller->LaunchWeapon();
    EXPECT_EQ(launcher(0).Ammo, 10);
    controller->LaunchWeapon(1);
    EXPECT_EQ(controller->CurrentWeapon, 1);
    EXPECT_EQ(launcher(1).Ammo, 9);
}

TEST_F(Guns, AnEmptyMagazineReloadsAndOnlyAReloadSoundSpendsReserve) {
    build(2);
    for (int i = 0; i < 2; ++i) {
        WeaponLauncher& gun = launcher(i);
        // One shot empties a magazine of 1, which brings on the reload.
        gun.Ammo = gun.AmmoMax = 1;
        gun.ReloadTime = 2;
        gun.danyaoshu = 4;
    }
    launcher(1).SoundReloading = "reload";
    controller->LaunchWeapon(0);
    controller->LaunchWeapon(1);
    engine.tick(kDt);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(launcher(i).Reloading);
        EXPECT_NEAR(launcher(i).ReloadingProcess, 1, 0.01f)
            << "just started: all of it still to run";
    }
    EXPECT_FLOAT_EQ(launcher(0).danyaoshu, 4) << "without a reload-start sound";
    EXPECT_FLOAT_EQ(launcher(1).danyaoshu, 3);
    run(0.5f);
    // ReloadingProcess is the share of the reload still to run: 0.5 s into 2 s leaves 1.5 / 2 =
    // 0.75.
    EXPECT_NEAR(launcher(0).ReloadingProcess, 0.75f, 0.01f);
    run(1.6f);
    EXPECT_FALSE(launcher(0).Reloading);
    EXPECT_EQ(launcher(0).Ammo, 1);
}

} // namespace

// The launcher's aiming: the seeker's lock-on (acquired after TimeToLock of aiming at
// one target inside DistanceLock and the AimDirection cone, dropped when it leaves
// either), the aim ray and its aim point, and the drawing pass with the lock marks and
// the crosshair that eases a fifth of the way to the aim point at each pass.

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/weapons/mover_bullet.hpp"
#include "game/weapons/object_pool.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include "support/expect_vec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60;

class LauncherAiming : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        zk::Screen::set_size(1280, 720);
        WeaponSystem::Pool = nullptr;
        auto& g = engine.create_object("Gun");
        g.transform().set_position({0, 1, 0});
        gun = &g.add_component<WeaponLauncher>();
        gun->Seeker = true;
        gun->OnActive = true; // the current launcher (no controller rewrites it here)
        gun->TargetTag = {"Enemy"};
        gun->TargetLockedTexture = "lock_locked";
        gun->TargetLockOnTexture = "lock_candidate";
        gun->Missile = const_cast<zk::GameObject*>(engine.find_template("Shell_AP"));
    }
    zk::GameObject& enemy(const std::string& name, zk::Vec3 at) {
        auto& go = engine.create_object(name);
        go.tag = "Enemy";
        go.transform().set_position(at);
        return go;
    }
    zk::Camera& camera() {
        auto& go = engine.create_object("Main Camera");
        go.tag = "MainCamera";
        go.transform().set_position({0, 2, -5});
        return go.add_component<zk::Camera>();
    }
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }
    std::vector<zk::DrawCall> drawn() {
        std::vector<zk::DrawCall> out;
        for (const zk::DrawCall& c : engine.subsystem<zk::UiSystem>().gui_draw_list().calls)
            if (c.source == "Gun/WeaponLauncher") out.push_back(c);
        return out;
    }
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
    WeaponLauncher* gun = nullptr;
};

} // namespace

TEST_F(LauncherAiming, ALockTakesTimeToLockOfAimingAtTheTargetItself) {
    gun->TimeToLock = 2;
    zk::GameObject& e = enemy("Enemy", {60, 1, 0}); // off to the side: outside the cone
    run(5);
    EXPECT_FALSE(gun->target) << "nothing in the cone";
    e.transform().set_position({0, 1, 60});
    run(1.9f);
    EXPECT_FALSE(gun->target) << "the time aimed elsewhere does not count";
    run(0.3f);
    EXPECT_EQ(gun->target.get(), &e);
}

TEST_F(LauncherAiming, TheNearestTargetInTheConeIsLockedAndHandedToTheShells) {
    gun->TimeToLock = 0.5f;
    enemy("Far", {0, 1, 120});
    zk::GameObject& near = enemy("Near", {5, 1, 50});
    enemy("Behind", {0, 1, -20});
    run(1);
    ASSERT_EQ(gun->target.get(), &near);
    gun->Spread = 0;
    gun->Shoot();
    const auto movers = engine.find_objects_of_type<MoverBullet>();
    ASSERT_EQ(movers.size(), 1u);
    EXPECT_EQ(movers[0]->Target.get(), &near);
}

TEST_F(LauncherAiming, AHeldLockIsDroppedBeyondTheLockRangeOrOutsideTheCone) {
    struct Case {
        const char* what;
        zk::Vec3 moved_to;
        float gun_yaw;
        bool kept;
    };
    const Case cases[] = {
        {"still in range and cone", {0, 1, 190}, 0, true},
        {"beyond DistanceLock", {0, 1, 210}, 0, false},
        {"the gun turned away (cosine 0.77 < 0.8)", {0, 1, 100}, 40, false},
        {"the gun turned a little (cosine 0.94)", {0, 1, 100}, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gun->transform().set_rotation(zk::euler(0, 0, 0));
        gun->TimeToLock = 0.2f;
        zk::GameObject& e = enemy("Enemy", {0, 1, 100});
        run(0.5f);
        ASSERT_EQ(gun->target.get(), &e);
        e.transform().set_position(c.moved_to);
        gun->transform().set_rotation(zk::euler(0, c.gun_yaw, 0));
        run(kDt);
        EXPECT_EQ(gun->target.get() == &e, c.kept);
        if (!c.kept) {
            EXPECT_NEAR(gun->timetolockcount, engine.time.time, 0.02);
        }
        engine.destroy(e);
        gun->Unlock();
        run(kDt);
    }
}

TEST_F(LauncherAiming, WithoutASeekerNothingIsLockedAndShellsGetNoTarget) {
    gun->Seeker = false;
    gun->TimeToLock = 0;
    enemy("Enemy", {0, 1, 40});
    run(1);
    EXPECT_FALSE(gun->target);
    gun->Shoot();
    const auto movers = engine.find_objects_of_type<MoverBullet>();
    ASSERT_EQ(movers.size(), 1u);
    EXPECT_FALSE(movers[0]->Target);
}

TEST_F(LauncherAiming, TheAimPointIsTheRaysFarEndUnlessSnappedToWhatItMeets) {
    auto& wall = engine.create_object("Wall");
    wall.transform().set_position({0, 1, 30.5f});
    wall.add_component<zk::BoxCollider>().size = {10, 10, 1};
    gun->MaxAimRange = 500;
    run(0.1f);
    zk::test::expect_vec(gun->AimPoint, zk::Vec3(0, 1, 500), "SnapCrosshair off", 1e-3f);
    EXPECT_FALSE(gun->AimObject);
    gun->SnapCrosshair = true;
    run(0.1f);
    zk::test::expect_vec(gun->AimPoint, zk::Vec3(0, 1, 30), "on the wall's face", 1e-3f);
    EXPECT_EQ(gun->AimObject.get(), &wall);
    gun->transform().set_rotation(zk::euler(0, 90, 0));
    run(0.1f);
    zk::test::expect_vec(gun->AimPoint, zk::Vec3(500, 1, 0), "nothing met", 1e-3f);
    EXPECT_FALSE(gun->AimObject);

    // Aiming through the pointer: the camera's ray through the screen point.
    zk::Camera& cam = camera();
    cam.transform().set_position({0, 1, -10});
    gun->CurrentCamera = &cam;
    gun->OnScreenAiming = true;
    engine.input.set_mouse_position({640, 360});
    gun->rayAiming();
    zk::test::expect_vec(gun->AimPoint, zk::Vec3(0, 1, 30), "the screen centre is the wall", 0.05f);
}

TEST_F(LauncherAiming, TheDrawingPassMarksLockedAndCandidateTargetsAndEasesTheCrosshair) {
    zk::Camera& cam = camera();
    gun->CurrentCamera = &cam;
    gun->TimeToLock = 0.2f;
    gun->CrosshairTexture = "crosshair";
    zk::GameObject& locked = enemy("Tank7", {0, 1, 40});
    zk::GameObject& other = enemy("Tank8", {6, 1, 45});
    enemy("Tank9", {0, 1, -40}); // behind the gun and the camera: no mark
    run(0.5f);
    ASSERT_EQ(gun->target.get(), &locked);
    gun->ShowCrosshair = true;
    gun->player = &gun->game_object();
    engine.tick(kDt);
    std::vector<zk::DrawCall> calls = drawn();
    // The locked mark, its text, a candidate mark on each object in the cone (the locked
    // one too), then the crosshair.
    int locked_marks = 0, candidates = 0, crosshairs = 0;
    std::string text;
    for (const zk::DrawCall& c : calls) {
        if (c.image == "lock_locked") ++locked_marks;
        if (c.image == "lock_candidate") ++candidates;
        if (c.image == "crosshair") ++crosshairs;
        if (c.kind == zk::DrawKind::Text) text = c.text;
    }
    EXPECT_EQ(locked_marks, 1);
    EXPECT_EQ(candidates, 2);
    EXPECT_EQ(crosshairs, 0) << "ShowCrosshair is recomputed: the aim mode is off";
    EXPECT_EQ(text.rfind("Tank7 ", 0), 0u) << text;
    EXPECT_NE(text.find("m."), std::string::npos) << text;
    const zk::Vec3 s = cam.world_to_screen_point(locked.transform().position());
    for (const zk::DrawCall& c : calls)
        if (c.image == "lock_locked") {
            EXPECT_NEAR(c.rect.x + c.rect.width / 2, s.x, 1.0f) << "centred on the target";
            EXPECT_NEAR(c.rect.y + c.rect.height / 2, 720 - s.y, 1.0f);
        }
    (void)other;

    // The crosshair eases toward the aim point's screen position, a fifth per pass.
    const zk::Vec3 aim = cam.world_to_screen_point(gun->AimPoint);
    gun->crosshairPos = zk::Vec3(0);
    for (int pass = 1; pass <= 3; ++pass) {
        gun->ShowCrosshair = true;
        gun->on_gui();
        const float left = std::pow(0.8f, static_cast<float>(pass));
        EXPECT_NEAR(gun->crosshairPos.x, aim.x * (1 - left), 1e-2f) << "pass " << pass;
        EXPECT_NEAR(gun->crosshairPos.y, aim.y * (1 - left), 1e-2f) << "pass " << pass;
    }
}

TEST(LauncherCrosshair, TheBattlefieldsGunLaysItsCrosshairTemplateOnWhatItAimsAt) {
    // The scene's player gun carries the 3D crosshair template: the launcher makes one
    // instance at start, and every drawing pass lays it on the aim point (snapped to the
    // surface the aim ray meets) facing along the muzzle, while the aim mode is on.
    zk::set_console_log(false);
    zk::Screen::set_size(1280, 720);
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
    ASSERT_FALSE(engine.load_scene_now("Battlefield"));
    const auto* gun =
        engine.find("PlayerTank/Turret/MainGun/Barrel/Muzzle")->get_component<WeaponLauncher>();
    ASSERT_TRUE(gun && gun->CrosshairObject);
    for (int i = 0; i < 60; ++i)
        engine.tick(kDt);
    const zk::GameObject* mark = gun->crosshair.get();
    ASSERT_NE(mark, nullptr) << "made at start";
    EXPECT_NE(mark, gun->CrosshairObject.get()) << "an instance, not the template";
    ASSERT_TRUE(gun->AimObject) << "the aim ray meets the ground ahead";
    EXPECT_NE(&gun->AimObject->transform().root()->game_object(), mark)
        << "and not the mark itself: it has no collider to stop the ray";
    zk::test::expect_vec(mark->transform().position(), gun->AimPoint, "on the aim point", 1e-3f);
    zk::test::expect_vec(mark->transform().forward(), gun->transform().forward(),
                         "facing along the muzzle", 1e-3f);
    // It shows with the crosshair: in aim mode only (the gunner's sight looks past it).
    auto* controls = engine.find_object_of_type<TankController>();
    ASSERT_NE(controls, nullptr);
    for (const bool aim_mode : {false, true}) {
        controls->miaozhunHide();
        engine.tick(kDt);
        EXPECT_EQ(controls->miaozhun, aim_mode);
        EXPECT_EQ(mark->active_self(), aim_mode);
    }
}

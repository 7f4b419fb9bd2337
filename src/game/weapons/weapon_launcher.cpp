#include "game/weapons/weapon_launcher.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/cameras/tank_camera_effect.hpp"

#include <sstream>

ZK_REFLECT(WeaponLauncher, WeaponBase) {
    t.field("shoot", &WeaponLauncher::shoot)
        .field("danyaoshuliang", &WeaponLauncher::danyaoshuliang);
    t.field("danyaoshu", &WeaponLauncher::danyaoshu).field("Missile", &WeaponLauncher::Missile);
    t.field("FireRate", &WeaponLauncher::FireRate).field("Spread", &WeaponLauncher::Spread);
    t.field("ForceShoot", &WeaponLauncher::ForceShoot)
        .field("ShakeForce", &WeaponLauncher::ShakeForce);
    t.field("NumBullet", &WeaponLauncher::NumBullet).field("Ammo", &WeaponLauncher::Ammo);
    t.field("AmmoMax", &WeaponLauncher::AmmoMax)
        .field("InfinityAmmo", &WeaponLauncher::InfinityAmmo);
    t.field("ReloadTime", &WeaponLauncher::ReloadTime).field("Shell", &WeaponLauncher::Shell);
    t.field("ShellLifeTime", &WeaponLauncher::ShellLifeTime)
        .field("ShellOutForce", &WeaponLauncher::ShellOutForce);
    t.field("Muzzle", &WeaponLauncher::Muzzle)
        .field("MuzzleLifeTime", &WeaponLauncher::MuzzleLifeTime);
    t.field("SoundGun", &WeaponLauncher::SoundGun)
        .field("SoundReloading", &WeaponLauncher::SoundReloading);
    t.field("SoundReloaded", &WeaponLauncher::SoundReloaded)
        .field("nextFireTime", &WeaponLauncher::nextFireTime);
    t.field("reloadTimeTemp", &WeaponLauncher::reloadTimeTemp)
        .field("Reloading", &WeaponLauncher::Reloading);
    t.field("ReloadingProcess", &WeaponLauncher::ReloadingProcess);
    t.field("player", &WeaponLauncher::player)
        .field("TankController", &WeaponLauncher::TankController);
    t.field("OnActive", &WeaponLauncher::OnActive)
        .field("OnScreenAiming", &WeaponLauncher::OnScreenAiming);
    t.field("MissileOuter", &WeaponLauncher::MissileOuter);
    t.field("CrosshairTexture", &WeaponLauncher::CrosshairTexture);
    t.field("TargetLockOnTexture", &WeaponLauncher::TargetLockOnTexture);
    t.field("TargetLockedTexture", &WeaponLauncher::TargetLockedTexture);
    t.field("CrosshairObject", &WeaponLauncher::CrosshairObject)
        .field("crosshair", &WeaponLauncher::crosshair);
    t.field("crosshairPos", &WeaponLauncher::crosshairPos);
    t.field("MaxAimRange", &WeaponLauncher::MaxAimRange).field("ShowHUD", &WeaponLauncher::ShowHUD);
    t.field("ShowCrosshair", &WeaponLauncher::ShowCrosshair)
        .field("SnapCrosshair", &WeaponLauncher::SnapCrosshair);
    t.field("DistanceLock", &WeaponLauncher::DistanceLock)
        .field("TimeToLock", &WeaponLauncher::TimeToLock);
    t.field("AimDirection", &WeaponLauncher::AimDirection).field("Seeker", &WeaponLauncher::Seeker);
    t.field("timetolockcount", &WeaponLauncher::timetolockcount)
        .field("target", &WeaponLauncher::target);
    t.field("torqueTemp", &WeaponLauncher::torqueTemp)
        .field("audioSource", &WeaponLauncher::audioSource);
    t.field("AimPoint", &WeaponLauncher::AimPoint).field("AimObject", &WeaponLauncher::AimObject);
    t.field("CurrentCamera", &WeaponLauncher::CurrentCamera)
        .field("currentOuter", &WeaponLauncher::currentOuter);
}

namespace {
float now() {
    return static_cast<float>(zk::time().time);
}

std::string number_text(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
} // namespace

void WeaponLauncher::start() {
    TankController = engine()->find_object_of_type<::TankController>();
    if (auto* text = danyaoshuliang.get()) text->text = number_text(danyaoshu);
    if (!Owner) Owner = &transform().root()->game_object();
    zk::AudioSource* source = get_component<zk::AudioSource>();
    if (!source) {
        source = &game_object().add_component<zk::AudioSource>();
        source->play_on_awake = false;
    }
    audioSource = source;
    if (zk::GameObject* mark = CrosshairObject.get())
        crosshair = &engine()->spawn(*mark, transform().position(), transform().rotation());
}

void WeaponLauncher::update() {
    ShowCrosshair = TankController && TankController->miaozhun && player;
    if (!CurrentCamera) {
        zk::Camera* cam = zk::Camera::main();
        if (!cam) {
            const auto all = zk::Camera::all_cameras();
            if (!all.empty()) cam = all.front();
        }
        CurrentCamera = cam;
    }
    if (OnActive) {
        const float dt = zk::time().delta_time;
        if (auto* spun = TorqueObject.get()) spun->transform().rotate(torqueTemp * dt);
        torqueTemp = zk::lerp(torqueTemp, zk::Vec3(0), dt);
    }

    // Magazine and reload bookkeeping, last in the frame step.
    const float t = now();
    if (Reloading) {
        ReloadingProcess = (reloadTimeTemp + ReloadTime - t) / ReloadTime;
        if (t >= reloadTimeTemp + ReloadTime) {
            Reloading = false;
            if (!SoundReloaded.empty() && audioSource) audioSource->play_one_shot(SoundReloaded);
            Ammo = AmmoMax;
        }
    } else if (Ammo <= 0) {
        Unlock();
        Reloading = true;
        reloadTimeTemp = t;
        // All of it still to run; otherwise the read-outs would show the last reload's
        // end (0) for this one frame.
        ReloadingProcess = 1;
        // Only a launcher with a reload-start sound spends a reserve shell.
        if (!SoundReloading.empty() && audioSource) {
            audioSource->play_one_shot(SoundReloading);
            danyaoshu -= 1;
            if (auto* text = danyaoshuliang.get()) text->text = number_text(danyaoshu);
        }
    }
}

void WeaponLauncher::Shoot() {
    if (InfinityAmmo)
        Ammo = 1;
    else if (Ammo < 1)
        return;
    const float t = now();
    if (!(t > nextFireTime + FireRate)) return;
    nextFireTime = t;
    torqueTemp = TorqueSpeedAxis;
    Ammo -= 1;
    shoot = true;
    CameraEffects::Shake(ShakeForce, transform().position());
    if (!SoundGun.empty() && audioSource)
        audioSource->play_one_shot(
            SoundGun[static_cast<size_t>(zk::rng().range(0, static_cast<int>(SoundGun.size())))]);
    // Together with the interval test above this makes the least gap 2 x FireRate.
    nextFireTime += FireRate;
}

void WeaponLauncher::Unlock() {
    target = nullptr;
    timetolockcount = now();
}

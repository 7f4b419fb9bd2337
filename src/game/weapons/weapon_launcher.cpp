#include "game/weapons/weapon_launcher.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/cameras/tank_camera_effect.hpp"
#include "game/weapons/damage_carriers.hpp"
#include "game/weapons/object_pool.hpp"

#include <glm/geometric.hpp>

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
    t.field("ShellOuter", &WeaponLauncher::ShellOuter);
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
} // namespace

std::string number_text(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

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

    // The muzzle point: the launcher, or its spawn nodes in turn.
    zk::Transform* muzzle = &transform();
    zk::Transform* flashParent = &transform();
    if (!MissileOuter.empty()) {
        if (currentOuter < 0 || currentOuter >= static_cast<int>(MissileOuter.size()))
            currentOuter = 0;
        if (zk::GameObject* node = MissileOuter[static_cast<size_t>(currentOuter)].get())
            muzzle = &node->transform();
        currentOuter = (currentOuter + 1) % static_cast<int>(MissileOuter.size());
        if (zk::GameObject* next = MissileOuter[static_cast<size_t>(currentOuter)].get())
            flashParent = &next->transform();
    }
    const zk::Vec3 from = muzzle->position();
    if (zk::GameObject* flash = Muzzle.get())
        if (zk::GameObject* made =
                WeaponSystem::Spawn(flash, from, muzzle->rotation(), MuzzleLifeTime))
            made->transform().set_parent(flashParent);

    if (zk::GameObject* missile = Missile.get()) {
        zk::GameObject* owner = Owner.get();
        zk::Rigidbody* ownerBody = owner ? owner->get_component<zk::Rigidbody>() : nullptr;
        for (int i = 0; i < NumBullet; ++i) {
            zk::Vec3 dir = transform().forward();
            for (int axis = 0; axis < 3; ++axis)
                dir[axis] += zk::rng().range(-Spread, Spread) / 100;
            if (glm::length(dir) < 1e-6f) dir = transform().forward();
            dir = glm::normalize(dir);
            zk::GameObject* shot =
                WeaponSystem::Spawn(missile, from, zk::look_rotation(dir, transform().up()));
            if (!shot) continue;
            if (auto* carrier = shot->get_component<DamageBase>()) {
                carrier->Owner = Owner;
                carrier->TargetTag = TargetTag;
                carrier->IgnoreTag = IgnoreTag;
                carrier->IgnoreSelf(game_object());
            }
            if (auto* mover = shot->get_component<WeaponBase>()) {
                mover->Owner = Owner;
                mover->TargetTag = TargetTag;
                mover->IgnoreTag = IgnoreTag;
                mover->Target = target;
            }
            if (RigidbodyProjectile)
                if (auto* body = shot->get_component<zk::Rigidbody>()) {
                    if (ownerBody) body->set_velocity(ownerBody->velocity);
                    body->add_force(dir * ForceShoot);
                }
        }
    }

    if (zk::GameObject* casing = Shell.get()) {
        zk::Transform* node = &transform();
        if (!ShellOuter.empty()) {
            const size_t at = static_cast<size_t>(currentOuter) % ShellOuter.size();
            if (zk::GameObject* n = ShellOuter[at].get()) node = &n->transform();
        }
        const zk::Quat spin =
            zk::euler(zk::rng().range(0.0f, 360.0f), zk::rng().range(0.0f, 360.0f),
                      zk::rng().range(0.0f, 360.0f));
        if (zk::GameObject* made =
                WeaponSystem::Spawn(casing, node->position(), spin, ShellLifeTime))
            if (auto* body = made->get_component<zk::Rigidbody>())
                body->add_force(node->forward() * static_cast<float>(ShellOutForce));
    }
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

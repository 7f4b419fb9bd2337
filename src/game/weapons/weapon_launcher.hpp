#pragma once
// A gun on a muzzle node: the fire interval, the magazine with its reload, the reserve
// of shells (`danyaoshu`) and the shot flag the recoil animation reads. Each shot
// spawns the projectile template (through the pool when the scene has one) with a
// scatter of Spread, the muzzle flash and the spent casing.

#include "game/weapons/weapon_base.hpp"

#include <string>
#include <vector>

namespace zk {
class AudioSource;
class Camera;
class Text;
} // namespace zk
class TankController;

/// A count of shells or kits as the HUD shows it: shortest form, "40", "2.5".
std::string number_text(float v);

class WeaponLauncher : public WeaponBase {
  public:
    // --- shot, magazine, reload and reserve
    /// Set by every shot that leaves the launcher; the recoil animation clears it.
    bool shoot = false;
    /// Shows `danyaoshu`.
    zk::Ref<zk::Text> danyaoshuliang;
    /// Shells in reserve; the scene sets the real value.
    float danyaoshu = 0;
    zk::Ref<zk::GameObject> Missile;
    /// Fire interval unit: two shots lie more than 2 x FireRate apart.
    float FireRate = 0.1f;
    float Spread = 1;
    float ForceShoot = 8000;
    zk::Vec3 ShakeForce{0, 1, 0};
    int NumBullet = 1;
    int Ammo = 10;
    int AmmoMax = 10;
    bool InfinityAmmo = false;
    float ReloadTime = 1;
    zk::Ref<zk::GameObject> Shell;
    float ShellLifeTime = 4;
    /// Casing nodes, used in turn with the spawn nodes.
    std::vector<zk::Ref<zk::GameObject>> ShellOuter;
    int ShellOutForce = 300;
    zk::Ref<zk::GameObject> Muzzle;
    float MuzzleLifeTime = 2;
    std::vector<std::string> SoundGun;
    std::string SoundReloading;
    std::string SoundReloaded;
    float nextFireTime = 0;
    float reloadTimeTemp = 0;
    bool Reloading = false;
    /// Fraction of the reload still to run, 1 -> 0.
    float ReloadingProcess = 0;

    // --- aiming and widgets
    zk::Ref<zk::GameObject> player;
    /// The player controls; their aim mode decides whether the crosshair shows.
    zk::Ref<::TankController> TankController;
    /// True only for the weapon controller's current launcher (rewritten every frame).
    bool OnActive = false;
    bool OnScreenAiming = false;
    /// Alternative spawn nodes, used in turn by the shots.
    std::vector<zk::Ref<zk::GameObject>> MissileOuter;
    int MaxAimRange = 10000;
    bool ShowHUD = true;
    bool ShowCrosshair = false;
    bool SnapCrosshair = false;
    std::string CrosshairTexture, TargetLockOnTexture, TargetLockedTexture;
    float DistanceLock = 200;
    float TimeToLock = 2.0f;
    float AimDirection = 0.8f;
    bool Seeker = false;
    float timetolockcount = 0;
    /// Current lock; none without a seeker.
    zk::Ref<zk::GameObject> target;
    zk::Vec3 torqueTemp{0};
    zk::Ref<zk::AudioSource> audioSource;
    /// World aim point, and the object the aim ray met there (none: nothing met, or
    /// SnapCrosshair off).
    zk::Vec3 AimPoint{0};
    zk::Ref<zk::GameObject> AimObject;
    /// 3D crosshair template, and its instance made at start (shown, like the crosshair,
    /// in aim mode while this is the current launcher).
    zk::Ref<zk::GameObject> CrosshairObject, crosshair;
    zk::Ref<zk::Camera> CurrentCamera;
    /// Smoothed screen position of the crosshair.
    zk::Vec3 crosshairPos{0};
    int currentOuter = 0;

    void start() override;
    void update() override;
    /// The aim ray, every physics step while this is the current launcher.
    void fixed_update() override;
    /// Lock-on marks and the crosshair, while this is the current launcher.
    void on_gui() override;

    /// One shot: refused while the magazine is empty or the fire interval has not passed.
    void Shoot();
    /// Drops the lock.
    void Unlock();
    /// Casts the aim ray now (from the muzzle along its forward axis, or with
    /// OnScreenAiming from the camera through the pointer) and sets AimPoint and
    /// AimObject: the far end of the ray unless SnapCrosshair puts it on what it meets.
    void rayAiming();
    /// Whether `obj` lies within the lock cone: nearer than DistanceLock and at a
    /// cosine of at least AimDirection from the muzzle's forward axis.
    bool InLockCone(const zk::GameObject& obj) const;

  private:
    /// Lock-on: acquire after TimeToLock of aiming at a candidate, drop when it leaves.
    void seek();
    /// A mark centred on `obj` on the screen (the locked one with its name and distance).
    void draw_mark(const zk::GameObject& obj, const std::string& image, bool locked);
    /// The candidate the current lock attempt is timing (the attempt restarts with another).
    zk::Ref<zk::GameObject> candidate_;
};

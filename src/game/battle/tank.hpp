#pragma once
// The tank actor at the root of every full tank (the player's and the AI's): a
// hit-point keeper that knows the tank's parts and offers the operations controllers
// use: Move, MoveTo, Aim (stick or world point), FireWeapon, SwitchWeapon. A tank lying
// on its side or roof wears itself down by 3 hit points a frame.
//
// TankPlayer marks the player's tank; the player controller and the cameras find it.

#include "engine/audio/audio_source.hpp"
#include "engine/math/math.hpp"
// The parts are complete types so that users of a tank can follow its references.
#include "game/battle/tank_paota.hpp"
#include "game/battle/tank_track_animation.hpp"
#include "game/weapons/damage_manager.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/weapon_controller.hpp"

#include <string>

class NavigatorInstance;

class Tank : public DamageManager {
  public:
    /// Turret-and-gun laying of the player's tank.
    zk::Ref<Tank_paota> paoguan;
    zk::Ref<zk::GameObject> Turret;
    /// Elevating main-gun node. Guns laid on a point (the AI's) rest pointing up their
    /// local y axis; laying turns them 90 degrees about MainGunBaseAxis to level.
    zk::Ref<zk::GameObject> MainGun;
    /// Which local Euler components of the turret take the target yaw in Aim with a point.
    zk::Vec3 TurretBaseAxis{0, 1, 0};
    /// Which local Euler components of the gun take the target elevation.
    zk::Vec3 MainGunBaseAxis{1, 0, 0};
    zk::Ref<zk::GameObject> player;
    /// Laying rate factor of Aim with a point.
    float TurretSpeed = 20;
    /// Forward speed of MoveTo, world units per second.
    float TankSpeed = 5;
    /// Hull turning rate factor of MoveTo.
    float TurnSpeed = 20;
    float rotationspeed = 0.5f;
    float MaingunMinTurnX = -10;
    float MaingunMaxTurnX = 45;
    /// Floating damage-number template shown when the player hits this tank.
    zk::Ref<zk::GameObject> damageObject;
    /// Least dot product of the tank's up with world up for the tank to count as upright.
    float FlipRatio = 0.7f;
    float rotationX = 0;
    zk::Vec3 turrentEulerAngle{0};
    zk::Vec3 maingunEulerAngle{0};
    zk::Ref<TankTrackAnimation> track;
    /// Engine sound.
    zk::Ref<zk::AudioSource> audioSource;
    /// Hull position just before a drive step.
    zk::Vec3 positionTemp{0};
    zk::Ref<WeaponController> weapon;
    /// The object that last damaged this tank.
    zk::Ref<zk::GameObject> LatestHit;
    /// Laying error left after the last Aim with a point, degrees.
    float AimingAngle = 0;

    void awake() override;
    void start() override;
    void update() override;

    /// True while the hull is tilted less than FlipRatio allows (exactly at it counts as upright).
    bool Upright() const;

    void FireWeapon();
    void FireWeapon(int index);
    void SwitchWeapon();
    /// Player drive: animates the tracks and sets the engine sound; the hull itself is
    /// moved by the tracks controller.
    void Move(const zk::Vec2& moveVector);
    /// AI drive: turns toward the path companion's heading and drives forward.
    void MoveTo(const NavigatorInstance& navigator);
    /// Player aim: the vector is not used; re-applies the laying component's gun elevation.
    void Aim(const zk::Vec2& aimVector);
    /// AI aim: lays turret and gun on a world point and updates AimingAngle.
    void Aim(const zk::Vec3& target);

    using DamageManager::ApplyDamage;
    /// The tank's receiver of the "ApplyDamage" message.
    void ApplyDamage(const DamagePack& damage);

    /// The tank a part belongs to (an armour plate, a weak spot, a hit-point bar): the
    /// nearest Tank on the part's object or above it; failing that, the first Tank
    /// among the children of its root. Tanks that share a parent (targets on a range)
    /// so keep their own parts.
    static Tank* Of(zk::GameObject& part);

  private:
    void engine_sound_step();
};

class TankPlayer : public zk::Component {
  public:
    std::string Name;
    /// This tank is the local player's; the player controller only adopts such a tank.
    bool IsMine = false;
    /// The Tank on the same object, taken at wake-up.
    zk::Ref<::Tank> tank;

    void awake() override;
};

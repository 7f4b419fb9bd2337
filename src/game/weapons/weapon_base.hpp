#pragma once
// What every gun and projectile mover of the weapon system shares: who fired, the
// lock-on target, which tags are hit and which are ignored.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"

#include <string>
#include <vector>

class ObjectPool;

class WeaponBase : public zk::Component {
  public:
    /// The scene object that fired (the shooting tank).
    zk::Ref<zk::GameObject> Owner;
    /// Lock-on target handed to projectiles.
    zk::Ref<zk::GameObject> Target;
    /// The pool record on the same object, when it is pooled.
    zk::Ref<ObjectPool> objectPool;
    std::vector<std::string> TargetTag{"Enemy"};
    std::vector<std::string> IgnoreTag;
    bool RigidbodyProjectile = false;
    zk::Vec3 TorqueSpeedAxis{0};
    /// Spun after each shot.
    zk::Ref<zk::GameObject> TorqueObject;

    /// False when `gob` carries one of the ignored tags.
    bool DoDamageCheck(const zk::GameObject& gob) const;
    virtual void OnSpawn() {}
};

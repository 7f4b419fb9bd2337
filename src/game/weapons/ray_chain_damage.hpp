#pragma once
// The hit-scan and chaining damage carriers. RayShoot casts a ray along its forward
// axis, sends a bare int "ApplyDamage" to what it hits and draws its trail to the end
// point; ChainDamage throws a new link toward each ever nearer tagged object in front.

#include "engine/math/math.hpp"
#include "game/weapons/damage_carriers.hpp"

namespace zk {
class LineRenderer;
}

class RayShoot : public DamageBase {
  public:
    int Range = 10000;
    /// Where the ray ended: the hit point, or its far end.
    zk::Vec3 AimPoint{0};
    zk::Ref<zk::GameObject> Explosion;
    /// Seconds before an unpooled carrier is removed.
    float LifeTime = 1;
    /// The line drawn to AimPoint (the one on the same object when unset).
    zk::Ref<zk::LineRenderer> Trail;
    zk::Ref<ObjectPool> objPool;
    bool actived = false;

    void awake() override;
    void on_enable() override;
    void start() override;
    void ShootRay();
};

class ChainDamage : public DamageBase {
  public:
    /// Template of the next link.
    zk::Ref<zk::GameObject> ChainObject;
    int NumberChain = 5;
    int Distance = 100;
    /// Least cosine between the forward axis and the direction to a target.
    float Direction = 0.5f;
    bool actived = false;

    void on_enable() override;
    void start() override;
    void chainDamage();
};

#pragma once
// Drives a fired projectile: a steady (or accelerating) speed along its forward axis,
// or, for a physical projectile, keeps it facing along its flight. Its body is a
// projectile body of the physics world, so it stops at the first collider in its way.
// It returns itself to its pool after the record's lifetime, or is destroyed after
// Lifetime without one.

#include "game/weapons/weapon_base.hpp"

class MoverBullet : public WeaponBase {
  public:
    /// Seconds before an unpooled projectile is destroyed.
    int Lifetime = 0;
    float Speed = 80;
    float SpeedMax = 80;
    /// Speed gained per second until SpeedMax.
    float SpeedMult = 1;
    /// The starting speed, taken at wake-up; every enabling starts from it again.
    float speedTemp = 0;

    void awake() override;
    void on_enable() override;
    void start() override;
    void fixed_update() override;

  private:
    void schedule_end();
};

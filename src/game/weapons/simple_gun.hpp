#pragma once
// The simple gun of the light AI tanks and the mouse-fired TankShoot unit: it throws a
// `shell` copy with a muzzle speed and cools down; the shell bursts on any contact,
// pushing bodies and hurting the Unit components found in its enemy layers.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/routine.hpp"
#include "game/ai/team.hpp"
#include "game/ai/unit.hpp"

#include <cstdint>

namespace zk {
class AudioSource;
}

class TankWeapon : public zk::Component {
  public:
    /// Template of the projectile thrown.
    zk::Ref<zk::GameObject> shell;
    /// Muzzle speed, m/s.
    float shootPower = 0;
    /// Where the shell leaves, along its forward axis.
    zk::Ref<zk::GameObject> shootPoint;
    float shootCoolDown = 0;
    Team hostTeam = Team::Green;
    zk::Ref<zk::AudioSource> audioSource;
    /// Layers whose units the shells damage.
    uint32_t enemyLayer = 0;
    bool isWeaponReady = true;

    void start() override;
    /// Aims the shells at the two teams other than `team`.
    void Init(Team team);
    /// One shot when ready, then a cool-down of shootCoolDown.
    void Shoot();

  private:
    zk::Routine WeaponCooldown();
};

class shell : public zk::Component {
  public:
    int damage = 0;
    float explosionForce = 0;
    float exlosionRadius = 0;
    zk::Ref<zk::GameObject> exlosionEffect;
    /// Seconds the effect lives.
    float explosionTimeUp = 0;
    /// Layers it damages.
    uint32_t lm = 0;

    void Init(uint32_t mask) { lm = mask; }
    void on_collision_enter(const zk::Collision& collision) override;

  private:
    bool burst_ = false;
};

/// A unit fired with the primary mouse button through its own TankWeapon.
class TankShoot : public Unit {
  public:
    float ShootCoolDown = 0;
    zk::Ref<zk::GameObject> fireEffect;
    zk::Ref<TankWeapon> tw;
    /// Seconds since the last attempt.
    float timer = 0;

    void start() override;
    void fixed_update() override;
};

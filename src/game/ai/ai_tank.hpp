#pragma once
// The AI driver of a light unit tank: finds the nearest collider of a hostile team in a
// search sphere, drives toward it on the navigation mesh until within a stopping
// distance, then turns on the spot to face it, and fires while inside an attack range.
// Both distances are re-drawn from their ranges on a fixed interval.

#include "engine/core/routine.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "game/ai/team.hpp"
#include "game/ai/unit.hpp"

#include <cstdint>

class TankWeapon;

class AITank : public Unit {
  public:
    float enemySearchRange = 0;
    ISRange attackRange;
    ISRange stoppingDistance;
    /// Turning rate factor when facing the enemy, per second.
    float rotateSpeed = 0;
    /// Seconds between two re-decisions.
    float AICoreTimerInterval = 0;
    zk::Ref<zk::GameObject> enemy;
    zk::Ref<zk::NavMeshAgent> nam;
    /// The tank's own gun.
    zk::Ref<TankWeapon> tw;
    uint32_t enemyLayer = 0;
    float curAR = 0;
    float curSD = 0;

    void start() override;
    void update() override;

    /// The nearest collider of the hostile layers in the search sphere becomes the
    /// enemy; an empty search keeps the old one.
    void SearchEnemy();

  private:
    zk::Routine AICore();
};

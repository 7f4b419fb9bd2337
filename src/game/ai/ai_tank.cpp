/*
 * Combines a slow decision loop with per-frame driving. AICore() redraws the two distances and
 * searches again at each interval, and update() uses curAR, curSD and enemy, which the loop leaves
 * in the fields, to move, turn and shoot. start() has to set the enemy layer before the loop
 * begins, because the search filters by it.
 */
#include "game/ai/ai_tank.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/ai/ai_difficulty.hpp"
#include "game/weapons/simple_gun.hpp"

#include <limits>

ZK_REFLECT(AITank, Unit) {
    t.field("enemySearchRange", &AITank::enemySearchRange)
        .field("attackRange", &AITank::attackRange)
        .field("stoppingDistance", &AITank::stoppingDistance);
    t.field("rotateSpeed", &AITank::rotateSpeed)
        .field("AICoreTimerInterval", &AITank::AICoreTimerInterval);
    t.field("enemy", &AITank::enemy).field("nam", &AITank::nam).field("tw", &AITank::tw);
    t.field("enemyLayer", &AITank::enemyLayer)
        .field("curAR", &AITank::curAR)
        .field("curSD", &AITank::curSD);
}

void AITank::start() {
    // Scaling comes before the loop starts, so the first search and the first wait already use the
    // level's range and interval.
    AIDifficulty::Apply(*this);
    Unit::start();
    enemyLayer = LayerManager::GetEnemyLayer(team);
    nam = get_component<zk::NavMeshAgent>();
    tw = get_component<TankWeapon>();
    if (TankWeapon* gun = tw.get()) gun->Init(team);
    start_routine(AICore());
}

zk::Routine AITank::AICore() {
    while (true) {
        if (!enabled()) co_return;
        curAR = ISMath::Random(attackRange);
        curSD = ISMath::Random(stoppingDistance);
        // Keeps the tank from halting outside its own firing range: draws of 30 to attack and 40
        // to stop give 30 for both.
        curSD = std::min(curAR, curSD);
        SearchEnemy();
        co_await zk::seconds(AICoreTimerInterval);
    }
}

void AITank::SearchEnemy() {
    const zk::Vec3 own = transform().position();
    const std::vector<zk::Collider*> found =
        zk::physics().overlap_sphere(own, enemySearchRange, enemyLayer);
    if (found.empty()) return;
    float best = std::numeric_limits<float>::infinity();
    for (zk::Collider* c : found) {
        const float d = zk::distance(own, c->transform().position());
        if (d < best) {
            best = d;
            zk::Rigidbody* body = c->attached_rigidbody();
            enemy = body ? &body->game_object() : &c->game_object();
        }
    }
}

void AITank::update() {
    zk::GameObject* target = enemy.get();
    if (!target) {
        SearchEnemy();
        return;
    }
    const zk::Vec3 own = transform().position();
    const zk::Vec3 at = target->transform().position();
    const float d = zk::distance(at, own);
    if (d > curSD) {
        if (zk::NavMeshAgent* agent = nam.get()) agent->set_destination(at);
    } else {
        if (zk::NavMeshAgent* agent = nam.get()) agent->reset_path();
        // A zero offset has no direction to look along.
        if (d > 0) {
            const zk::Quat look = zk::look_rotation(at - own);
            // The factor is a share of the remaining angle: rotateSpeed 2 at 0.02 s turns 4 per
            // cent of it per frame, so the turn slows near the end.
            transform().set_rotation(
                zk::slerp(transform().rotation(), look, rotateSpeed * zk::time().delta_time));
        }
    }
    if (d < curAR)
        if (TankWeapon* gun = tw.get()) gun->Shoot();
}

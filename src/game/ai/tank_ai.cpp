/*
 * Drives a tank by switching between two modes each frame: patrol() while there is no target,
 * fight() while there is one. Both use aiMoveState as a two-step cycle, where 0 draws a new goal
 * and 1 pursues it until aiTime runs out. SearchTarget() sets currentTarget, every frame on patrol
 * but only at the end of a cycle in a fight. Movement goes through the spawned companion, which
 * plans the path to positionAround while the tank follows it.
 */
#include "game/ai/tank_ai.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/ai/ai_difficulty.hpp"
#include "game/ai/navigator_instance.hpp"
#include "game/battle/tank.hpp"
#include "game/weapons/weapon_controller.hpp"

#include <limits>

ZK_REFLECT(TankAI, zk::Component) {
    t.field("tank", &TankAI::tank)
        .field("currentTarget", &TankAI::currentTarget)
        .field("navigator", &TankAI::navigator);
    t.field("aiTime", &TankAI::aiTime)
        .field("aiMoveState", &TankAI::aiMoveState)
        .field("aiFireDelay", &TankAI::aiFireDelay)
        .field("aiFireTime", &TankAI::aiFireTime);
    t.field("PatrolDurationMax", &TankAI::PatrolDurationMax)
        .field("PatrolDistance", &TankAI::PatrolDistance)
        .field("StopDistance", &TankAI::StopDistance);
    t.field("FiringDurationMax", &TankAI::FiringDurationMax)
        .field("FiringDelay", &TankAI::FiringDelay)
        .field("FireDistance", &TankAI::FireDistance);
    t.field("FiringSpread", &TankAI::FiringSpread)
        .field("SwitchWeaponChance", &TankAI::SwitchWeaponChance)
        .field("Navigator", &TankAI::Navigator);
    t.field("TargetTag", &TankAI::TargetTag)
        .field("positionAround", &TankAI::positionAround)
        .field("aimAround", &TankAI::aimAround);
    t.field("sightWait", &TankAI::sightWait)
        .field("sightClear", &TankAI::sightClear)
        .field("sightTarget", &TankAI::sightTarget);
}

namespace {
/// Hands out the tanks' turns for their sight traces, so each frame traces about
/// 1/kSightInterval of them rather than all of them every kSightInterval-th frame.
class SightTurns : public zk::Subsystem {
  public:
    explicit SightTurns(zk::Engine&) {}
    int next() { return next_++ % TankAI::kSightInterval; }

  private:
    int next_ = 0;
};
} // namespace

void TankAI::awake() {
    tank = get_component<Tank>();
}

void TankAI::start() {
    AIDifficulty::Apply(*this);
    sightWait = engine()->subsystem<SightTurns>().next();
    Tank* t = tank.get();
    if (t && t->weapon) t->weapon->TargetTag = TargetTag;
    const NavigatorInstance* shape = Navigator.get();
    if (!shape) return;
    const zk::Vec3 at = t ? t->transform().position() : transform().position();
    zk::GameObject& copy =
        engine()->spawn(shape->game_object(), at, shape->game_object().transform().rotation());
    navigator = copy.get_component<NavigatorInstance>();
    if (NavigatorInstance* n = navigator.get()) {
        if (zk::NavMeshAgent* agent = copy.get_component<zk::NavMeshAgent>())
            agent->speed = t ? t->TankSpeed : agent->speed;
        // The companion destroys itself in its update() while Owner is empty, so this has to be
        // set before its first update.
        n->Owner = &game_object();
    }
}

void TankAI::update() {
    // patrol(), fight() and the driving helpers use tank unchecked and rely on this test.
    if (!tank) return;
    const float dt = zk::time().delta_time;
    const float dGoal = zk::distance(tank->transform().position(), positionAround);
    if (!currentTarget)
        patrol(dGoal, dt);
    else
        fight(dGoal, dt);
}

void TankAI::patrol(float dGoal, float dt) {
    SearchTarget();
    zk::Random& random = zk::rng();
    if (aiMoveState == 0) {
        const int rx = random.range(-PatrolDistance, PatrolDistance);
        const int rz = random.range(-PatrolDistance, PatrolDistance);
        // The ray starts 1000 above the tank's height, so higher ground nearby is found too. A
        // PatrolDistance of 50 gives offsets from -50 to 49, as the upper bound is exclusive.
        positionAround = GroundBelow(tank->transform().position() +
                                     zk::Vec3(static_cast<float>(rx), 1000, static_cast<float>(rz)));
        aiMoveState = 1;
        aiTime = static_cast<float>(random.range(0, PatrolDurationMax));
    } else if (aiMoveState == 1) {
        if (navigator) {
            keep_companion_close();
            if (dGoal > StopDistance) drive_to_goal();
        }
        tank->Aim(positionAround);
    }
    if (aiTime > 0)
        aiTime -= dt;
    else
        aiMoveState = 0;
}

void TankAI::fight(float dGoal, float dt) {
    zk::Random& random = zk::rng();
    const zk::Vec3 own = tank->transform().position();
    const zk::Vec3 target = currentTarget->transform().position();
    const float dT = zk::distance(own, target);
    const bool sees = SeesTarget();

    if (aiMoveState == 0) {
        const int sx = random.range(-FiringSpread, FiringSpread);
        const int sz = random.range(-FiringSpread, FiringSpread);
        const int sy = random.range(0, FiringSpread);
        // The spread is in thousandths and the height grows with distance: at 200 units and a
        // FiringSpread of 100 the aim point shifts up to 0.1 sideways and rises 0.2 to 0.299.
        aimAround = zk::Vec3(static_cast<float>(sx), dT + static_cast<float>(sy),
                             static_cast<float>(sz)) *
                    0.001f;
        const float fx = random.range(-FireDistance, FireDistance);
        const float fz = random.range(-FireDistance, FireDistance);
        positionAround = target + zk::Vec3(fx, 0, fz);
        aiMoveState = 1;
        aiTime = static_cast<float>(random.range(0, PatrolDurationMax));
    }

    // With a clear view the tank stops driving once within half the FireDistance of its goal;
    // without one it keeps driving even when close.
    if (navigator && (!sees || dGoal > 0.5f * FireDistance)) {
        drive_to_goal();
        keep_companion_close();
    }

    tank->Aim(target + aimAround);

    if (sees && tank->AimingAngle < 5) {
        // Burst and pause run down together, and only while the target is in view and aimed at.
        // Draws of a 2 s burst and a 3 s delay fire for 2 s, stay silent for 1 s and then draw
        // again; a delay shorter than the burst replaces the burst early.
        if (aiFireDelay <= 0) {
            aiFireTime = random.range(0.0f, FiringDurationMax);
            aiFireDelay = random.range(0.0f, FiringDelay);
            if (WeaponController* w = tank->weapon.get()) {
                const int r = random.range(0, 100);
                // A SwitchWeaponChance of 30 needs r above 70, that is 71 to 99, so 29 of 100
                // draws switch; 0 never does.
                if (static_cast<float>(r) > zk::clamp(100 - SwitchWeaponChance, 0.0f, 100.0f))
                    w->SwitchWeapon();
            }
        } else {
            aiFireDelay -= dt;
        }
        if (aiFireTime > 0) {
            tank->FireWeapon();
            aiFireTime -= dt;
        }
    }

    if (aiTime <= 0) {
        aiMoveState = 0;
        SearchTarget();
    } else {
        aiTime -= dt;
    }
}

void TankAI::drive_to_goal() {
    navigator->SetDestination(positionAround);
    Drive(*navigator);
}

void TankAI::Drive(NavigatorInstance& companion) {
    tank->MoveTo(companion);
}

void TankAI::keep_companion_close() {
    zk::Transform& companion = navigator->transform();
    const zk::Vec3 own = tank->transform().position();
    // Planning starts at the companion, so one that has moved more than 1 unit away is put back on
    // the tank.
    if (zk::distance(companion.position(), own) > 1) companion.set_position(own);
}

bool TankAI::CanSeeTarget() const {
    const zk::GameObject* target = currentTarget.get();
    if (!target || !tank) return false;
    const zk::Vec3 own = tank->transform().position();
    const zk::Vec3 at = target->transform().position();
    const float dT = zk::distance(own, at);
    if (dT > FireDistance) return false;
    const zk::Vec3 dir = dT > 0 ? (at - own) / dT : zk::Vec3(0, 0, 1);
    // The ray only has to reach past this tank: a hit further on is never this tank, so
    // the rest of the field (a crowded battle's rows behind it) is not traced.
    constexpr float kReachPastSelf = 20.0f; // more than any tank's half length
    zk::RaycastHit hit;
    // Traces backwards, from 2 units in front of the target to this tank, so the first thing hit
    // must be the tank itself: 50 units apart, the ray starts 48 away and is 72 long.
    if (!zk::physics().raycast(at + zk::Vec3(0, 1, 0) - 2.0f * dir, -dir, &hit, dT + 2.0f + kReachPastSelf))
        return false;
    // The tank's colliders may sit on its parts or carry its body; any of them is "the tank".
    const zk::Transform& self = game_object().transform();
    for (const zk::GameObject* o : {hit.game_object(), hit.body_object()})
        if (o && (o == &game_object() || o->transform().is_child_of(self))) return true;
    return false;
}

bool TankAI::SeesTarget() {
    const zk::GameObject* target = currentTarget.get();
    if (!target || !tank) return false;
    if (zk::distance(tank->transform().position(), target->transform().position()) > FireDistance) {
        sightWait = 0; // trace at once when it comes into range
        return false;
    }
    // A new target forces a trace, so the old one's answer is never reused for it. With an
    // interval of 4 the count goes 3, 2, 1, 0 and the fifth call traces again.
    if (sightWait <= 0 || sightTarget.get() != target) {
        sightClear = CanSeeTarget();
        sightTarget = currentTarget;
        sightWait = kSightInterval;
    }
    --sightWait;
    return sightClear;
}

void TankAI::SearchTarget() {
    currentTarget = nullptr;
    const zk::Vec3 own = transform().position();
    for (const std::string& tag : TargetTag) {
        // Starting over for each tag means the last listed tag that has an object wins, even if an
        // earlier tag's object is nearer.
        float best = std::numeric_limits<float>::max();
        for (zk::GameObject* o : engine()->find_all_with_tag(tag)) {
            if (!o || o->destroyed() || o == &game_object()) continue;
            const float d = zk::distance(own, o->transform().position());
            if (d < best) {
                best = d;
                currentTarget = o;
            }
        }
    }
}

zk::Vec3 TankAI::GroundBelow(const zk::Vec3& p) {
    zk::RaycastHit hit;
    // Whatever the ray meets first counts as ground; with no hit, p comes back unchanged.
    if (zk::physics().raycast(p, zk::Vec3(0, -1, 0), &hit)) return hit.point;
    return p;
}

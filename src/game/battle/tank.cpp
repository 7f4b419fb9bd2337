/*
 * Runs a tank from wake-up to death: it drives the hull, lays turret and gun, passes fire orders
 * to the weapon controller and takes damage. Waking looks up the tracks, engine sound and weapon
 * among its own objects, and starting records the rest angles on which aiming at a point builds
 * its goals. After that, outside controllers call the move, aim and fire operations, and a missing
 * part makes its step do nothing. Both drive paths store the hull position before the engine sound
 * step, which turns the distance moved since then into pitch.
 */
#include "game/battle/tank.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "game/ai/navigator_instance.hpp"
#include "game/battle/player_tank.hpp"
#include "game/battle/tank_paota.hpp"
#include "game/battle/tank_track_animation.hpp"
#include "game/weapons/object_pool.hpp"
#include "game/weapons/weapon_controller.hpp"

#include <cmath>

ZK_REFLECT(Tank, DamageManager) {
    t.field("paoguan", &Tank::paoguan)
        .field("Turret", &Tank::Turret)
        .field("MainGun", &Tank::MainGun);
    t.field("TurretBaseAxis", &Tank::TurretBaseAxis)
        .field("MainGunBaseAxis", &Tank::MainGunBaseAxis);
    t.field("player", &Tank::player)
        .field("TurretSpeed", &Tank::TurretSpeed)
        .field("TankSpeed", &Tank::TankSpeed);
    t.field("TurnSpeed", &Tank::TurnSpeed).field("rotationspeed", &Tank::rotationspeed);
    t.field("MaingunMinTurnX", &Tank::MaingunMinTurnX)
        .field("MaingunMaxTurnX", &Tank::MaingunMaxTurnX);
    t.field("damageObject", &Tank::damageObject).field("FlipRatio", &Tank::FlipRatio);
    t.field("rotationX", &Tank::rotationX).field("turrentEulerAngle", &Tank::turrentEulerAngle);
    t.field("maingunEulerAngle", &Tank::maingunEulerAngle).field("track", &Tank::track);
    t.field("audioSource", &Tank::audioSource).field("positionTemp", &Tank::positionTemp);
    t.field("weapon", &Tank::weapon)
        .field("LatestHit", &Tank::LatestHit)
        .field("AimingAngle", &Tank::AimingAngle);
    // ApplyDamage is overloaded, because the class also brings in the base versions; the cast
    // picks the one taking a DamagePack.
    t.message("ApplyDamage", static_cast<void (Tank::*)(const DamagePack&)>(&Tank::ApplyDamage));
}

ZK_REFLECT(TankPlayer, zk::Component) {
    t.field("Name", &TankPlayer::Name)
        .field("IsMine", &TankPlayer::IsMine)
        .field("tank", &TankPlayer::tank);
}

namespace {
/// Local Euler pitch folded from [0, 360) into (-180, 180].
float folded(float angle) {
    // 350 becomes -10 while 180 stays 180, so the pitch can be compared with signed limits.
    return angle > 180 ? angle - 360 : angle;
}

/// Gives the damage-number popup its value: the "DamageValue" field of whichever
/// component on the copy has one, so the tank needs no knowledge of the popup's type.
void set_popup_value(zk::GameObject& popup, int damage) {
    // The loop does not stop at the first match: each component with such a field gets the value.
    for (const auto& c : popup.components())
        if (const zk::FieldInfo* f = zk::TypeRegistry::instance().of(*c).find_field("DamageValue"))
            f->set(*c, damage, {});
}
} // namespace

void Tank::awake() {
    DamageManager::awake();
    track = game_object().get_component_in_children<TankTrackAnimation>(true);
    audioSource = get_component<zk::AudioSource>();
    weapon = game_object().get_component_in_children<WeaponController>(true);
}

void Tank::start() {
    DamageManager::start();
    if (zk::GameObject* t = Turret.get()) turrentEulerAngle = t->transform().local_euler_angles();
    if (zk::GameObject* g = MainGun.get()) maingunEulerAngle = g->transform().local_euler_angles();
}

bool Tank::Upright() const {
    // For unit vectors the dot product is the cosine of the tilt, so 0.7 allows about 45 degrees.
    return zk::dot(transform().up(), zk::kUp) >= FlipRatio;
}

void Tank::update() {
    // No self-righting: a tilted tank loses 3 points every frame until it dies. No
    // attacker is recorded.
    if (!Upright()) DamageManager::ApplyDamage(3);
}

void Tank::FireWeapon() {
    if (WeaponController* w = weapon.get()) w->LaunchWeapon();
}

void Tank::FireWeapon(int index) {
    if (WeaponController* w = weapon.get()) w->LaunchWeapon(index);
}

void Tank::SwitchWeapon() {
    if (WeaponController* w = weapon.get()) w->SwitchWeapon();
}

void Tank::engine_sound_step() {
    zk::AudioSource* s = audioSource.get();
    if (!s) return;
    // A step of 0.015 units gives pitch 1.5; steps up to 0.01 stay at 1 and those from 0.02 on at
    // 2.
    s->pitch = zk::clamp(100 * zk::distance(positionTemp, transform().position()), 1.0f, 2.0f);
    s->spatial_blend = 1;
}

void Tank::Move(const zk::Vec2& moveVector) {
    if (!Upright()) return;
    positionTemp = transform().position();
    if (TankTrackAnimation* t = track.get())
        t->MoveTrack({zk::clamp(moveVector.x + moveVector.y, -1.0f, 1.0f), 0});
    // The hull does not move here, so the pitch stays at its floor of 1.
    engine_sound_step();
}

void Tank::MoveTo(const NavigatorInstance& navigator) {
    if (!Upright()) return;
    const float dt = zk::time().delta_time;
    const zk::Vec3 own = transform().euler_angles();
    // Only the yaw comes from the navigator; the hull keeps its own pitch and roll.
    const zk::Quat goal = zk::euler(own.x, navigator.transform().euler_angles().y, own.z);
    // The factor is a share of the remaining turn: 20 * 0.1 * 1/60 s is about 0.033, so turning
    // slows as the heading nears the goal.
    transform().set_rotation(zk::lerp(transform().rotation(), goal, TurnSpeed * 0.1f * dt));
    // Must be stored before the hull is moved, or the sound step would measure no distance.
    positionTemp = transform().position();
    transform().set_position(positionTemp + transform().forward() * TankSpeed * dt);
    if (TankTrackAnimation* t = track.get()) t->MoveTrack({1, 0});
    engine_sound_step();
}

void Tank::Aim(const zk::Vec2&) {
    Tank_paota* laying = paoguan.get();
    if (!laying) return;
    zk::Transform* g = laying->gun.get();
    if (!g) return;
    const zk::Vec3 world = g->euler_angles();
    // Read before the world rotation is written, since that can change the local yaw and roll;
    // these values go back in with the limited pitch.
    const zk::Vec3 local = g->local_euler_angles();
    g->set_euler_angles({laying->turretRollTarget, world.y, world.z});
    // Writing a world pitch and reading back the local one converts it to the parent's frame, so
    // the limits hold relative to the parent even on a slope.
    float e = folded(g->local_euler_angles().x);
    if (e > laying->maxRoll) e = laying->maxRoll;
    if (e < laying->minRll) e = laying->minRll;
    if (zk::GameObject* gun = MainGun.get())
        gun->transform().set_local_euler_angles({e, local.y, local.z});
}

void Tank::Aim(const zk::Vec3& target) {
    const float step = TurretSpeed * zk::time().delta_time * 0.1f;
    float turret_error = 0;
    if (zk::GameObject* turret_go = Turret.get()) {
        zk::Transform& turret = turret_go->transform();
        // The goal is a local rotation, so the target is taken into the parent's space first;
        // without a parent, local and world space are the same.
        const zk::Vec3 p =
            turret.parent() ? turret.parent()->inverse_transform_point(target) : target;
        const float yaw = zk::to_euler(zk::look_rotation(p - turret.local_position())).y;
        const zk::Vec3& b = TurretBaseAxis;
        const zk::Vec3& t0 = turrentEulerAngle;
        // Mixes per component: with axis (0,1,0), yaw 40 and rest angles (5,0,2) the goal is
        // (5,40,2).
        const zk::Quat goal = zk::euler(b * yaw + (zk::Vec3(1) - b) * t0);
        turret.set_local_rotation(zk::lerp(turret.local_rotation(), goal, step));
        // Measured after this call's step, so it is the error still left.
        turret_error = zk::angle_between(turret.local_rotation(), goal);
    }
    // Stays 0 while the gun waits, and AimingAngle then holds the turret error alone, which is at
    // least 3. Without a turret the gun is laid at once.
    float gun_error = 0;
    zk::GameObject* gun_go = MainGun.get();
    // The gun waits until the turret is within 3 degrees of its goal.
    if (gun_go && turret_error < 3) {
        zk::Transform& gun = gun_go->transform();
        const zk::Vec3 q = gun.parent() ? gun.parent()->inverse_transform_point(target) : target;
        const zk::Vec3 lp = gun.local_position();
        // Never negative, so the angle below stays within 0 to 180: h 10 with q.y 10 gives 45, and
        // with q.y -10 gives 135.
        const float h = glm::length(zk::Vec2(q.x, q.z) - zk::Vec2(lp.x, lp.z));
        // The gun rests pointing up its local y axis, so the elevation is the angle down
        // from that axis: 90 lays it level, less raises it, more lowers it at a target
        // below. (Mirroring the angle for lower targets, as the plain arc tangent of
        // h / q.y needs, would raise the gun above them by as much as they lie below.)
        const float e = std::atan2(h, q.y) * zk::kRad2Deg;
        // Unlike the turret's goal, the rest angles are added on the elevation axis too: 90 with
        // rest x 0 gives 90, with rest x 5 it gives 95.
        const zk::Quat goal = zk::euler(e * MainGunBaseAxis + maingunEulerAngle);
        gun.set_local_rotation(zk::lerp(gun.local_rotation(), goal, step));
        gun_error = zk::angle_between(gun.local_rotation(), goal);
    }
    AimingAngle = turret_error + gun_error;
}

void Tank::ApplyDamage(const DamagePack& damage) {
    if (zk::GameObject* popup = damageObject.get()) {
        // Set ahead of the hit-point check, so with a popup template the last shooter is updated
        // even when the hit no longer counts.
        LatestHit = damage.Owner;
        if (named_like_player_tank(LatestHit.get())) {
            if (zk::GameObject* shown = WeaponSystem::Spawn(
                    popup, transform().position() + zk::Vec3(0, 8, 0), zk::identity_quat()))
                set_popup_value(*shown, damage.Damage);
        }
    }
    // Once hit points are below zero, further hits take nothing and do not call Dead again: 20
    // points less 50 leaves -30, and the next hit is skipped.
    if (HP >= 0) {
        zk::log("被击中");
        zk::log(std::to_string(damage.Damage));
        LatestHit = damage.Owner;
        HP -= damage.Damage;
        if (HP <= 0) Dead();
    }
}

void TankPlayer::awake() {
    // TankController adopts the marked tank only when this reference is set.
    tank = get_component<::Tank>();
}

Tank* Tank::Of(zk::GameObject& part) {
    if (Tank* own = part.get_component_in_parent<Tank>()) return own;
    // Tried second because the root's search would give parts of different tanks under one root
    // the same first tank. The result can be null, so callers must check it.
    return part.transform().root()->game_object().get_component_in_children<Tank>();
}

#include "game/battle/tank_paota.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"

#include <cmath>

ZK_REFLECT(Tank_paota, zk::Component) {
    t.field("paota", &Tank_paota::paota)
        .field("main", &Tank_paota::main)
        .field("turret", &Tank_paota::turret)
        .field("turretRotSpeed", &Tank_paota::turretRotSpeed)
        .field("turretRotTarget", &Tank_paota::turretRotTarget)
        .field("gun", &Tank_paota::gun)
        .field("maxRoll", &Tank_paota::maxRoll)
        .field("minRll", &Tank_paota::minRll)
        .field("turretRollTarget", &Tank_paota::turretRollTarget);
}

void Tank_paota::update() {
    if (zk::Camera* cam = main.get()) turretRotTarget = cam->transform().euler_angles().y;
    TurretStep();
    if (zk::Camera* cam = main.get()) turretRollTarget = cam->transform().euler_angles().x;
    GunStep();
}

void Tank_paota::TurretStep() {
    zk::Transform* t = turret.get();
    if (!main || !t) return;
    float a = t->euler_angles().y - turretRotTarget;
    if (a < 0) a += 360;
    // Euler read-back carries noise of about 1e-5 degrees; snapped to 1e-4 so that a
    // camera exactly opposite the turret leaves it still instead of picking a side.
    a = std::round(a * 1e4f) / 1e4f;
    // Within one step of the goal, or exactly opposite it, the turret holds still.
    if (turretRotSpeed < a && a < 180) {
        t->rotate(zk::Vec3(0, -turretRotSpeed, 0));
        if (zk::AudioSource* s = paota.get()) s->play();
    } else if (180 < a && a < 360 - turretRotSpeed) {
        if (zk::AudioSource* s = paota.get()) s->play();
        t->rotate(zk::Vec3(0, turretRotSpeed, 0));
    }
}

void Tank_paota::GunStep() {
    zk::Transform* g = gun.get();
    if (!main || !turret || !g) return;
    lay_gun_pitch(*g, turretRollTarget, maxRoll, minRll);
}

void lay_gun_pitch(zk::Transform& gun, float world_pitch, float max_pitch, float min_pitch) {
    const zk::Vec3 world = gun.euler_angles();
    const zk::Vec3 local = gun.local_euler_angles();
    gun.set_euler_angles({world_pitch, world.y, world.z});
    float p = gun.local_euler_angles().x;
    if (p > 180) p -= 360;
    p = std::min(p, max_pitch);
    if (p < min_pitch) p = min_pitch;
    gun.set_local_euler_angles({p, local.y, local.z});
}

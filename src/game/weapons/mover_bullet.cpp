#include "game/weapons/mover_bullet.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/weapons/object_pool.hpp"

#include <glm/geometric.hpp>

ZK_REFLECT(MoverBullet, WeaponBase) {
    t.field("Lifetime", &MoverBullet::Lifetime).field("Speed", &MoverBullet::Speed);
    t.field("SpeedMax", &MoverBullet::SpeedMax).field("SpeedMult", &MoverBullet::SpeedMult);
    t.field("speedTemp", &MoverBullet::speedTemp);
}

void MoverBullet::awake() {
    speedTemp = Speed;
    objectPool = get_component<ObjectPool>();
    // Its whole move of each step is swept, so it meets the first thing in its way,
    // standing or moving, however thin or fast.
    if (auto* body = get_component<zk::Rigidbody>()) body->projectile = true;
}

void MoverBullet::on_enable() {
    Speed = speedTemp;
    if (started() && objectPool) schedule_end();
}

void MoverBullet::start() {
    schedule_end();
}

void MoverBullet::schedule_end() {
    if (ObjectPool* rec = objectPool.get()) {
        // A record without a lifetime of its own falls back on the mover's, so a
        // pooled shell never flies forever.
        const float life = rec->LifeTime > 0 ? rec->LifeTime : static_cast<float>(Lifetime);
        if (life > 0) rec->SetDestroy(life);
        return;
    }
    engine()->destroy(game_object(), static_cast<float>(Lifetime));
}

void MoverBullet::fixed_update() {
    if (ObjectPool* rec = objectPool.get(); rec && !rec->Active) return;
    if (auto* body = get_component<zk::Rigidbody>()) {
        if (!RigidbodyProjectile) {
            body->set_velocity(transform().forward() * Speed);
        } else if (glm::length(body->velocity) > 0) {
            transform().set_rotation(zk::look_rotation(glm::normalize(body->velocity)));
        }
    }
    if (Speed < SpeedMax) Speed += SpeedMult * zk::time().fixed_delta_time;
}

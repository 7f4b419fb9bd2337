#include "game/weapons/mover_bullet.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/weapons/object_pool.hpp"

#include <glm/geometric.hpp>

#include <algorithm>

ZK_REFLECT(MoverBullet, WeaponBase) {
    t.field("Lifetime", &MoverBullet::Lifetime).field("Speed", &MoverBullet::Speed);
    t.field("SpeedMax", &MoverBullet::SpeedMax).field("SpeedMult", &MoverBullet::SpeedMult);
    t.field("speedTemp", &MoverBullet::speedTemp);
}

void MoverBullet::awake() {
    speedTemp = Speed;
    objectPool = get_component<ObjectPool>();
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
            stop_at_surface_ahead();
        } else if (glm::length(body->velocity) > 0) {
            transform().set_rotation(zk::look_rotation(glm::normalize(body->velocity)));
        }
    }
    if (Speed < SpeedMax) Speed += SpeedMult * zk::time().fixed_delta_time;
}

void MoverBullet::stop_at_surface_ahead() {
    // A shell covers several metres in one physics step: enough to pass through a
    // wall or to be found deep inside it, where the contact has the wrong place and
    // normal (a shell mark would sit inside the wall). A static surface it would reach
    // in this step is met here instead: the shell is put against it, overlapping by
    // half its radius, so the step finds the contact at the surface. Bodies (tanks)
    // are left to the physics step.
    zk::Collider* own = get_component<zk::Collider>();
    const float reach = Speed * zk::time().fixed_delta_time;
    if (!own || reach <= 0) return;
    zk::PhysicsWorld& world = engine()->subsystem<zk::PhysicsWorld>();
    const zk::Vec3 from = transform().position();
    const zk::Vec3 dir = transform().forward();
    const zk::Vec3 size = own->bounds().size();
    const float radius = 0.5f * std::min({size.x, size.y, size.z});
    for (const zk::RaycastHit& hit :
         world.raycast_all(from, dir, reach + radius, zk::kAllLayers, zk::QueryTriggers::Ignore)) {
        if (!hit.collider || hit.collider == own || !world.may_touch(*own, *hit.collider)) continue;
        if (hit.rigidbody) return;
        if (hit.distance > 0.5f * radius) transform().set_position(hit.point - dir * (0.5f * radius));
        return;
    }
}

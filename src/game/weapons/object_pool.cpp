/*
 * Keeps used copies of templates hidden and hands them out again instead of spawning new ones.
 * WeaponSystem::Spawn asks the manager in Pool; its Instantiate reuses a resting record of the
 * same template or spawns a copy, and OnSpawn resets pose, motion and trail. The way back is
 * either SetDestroy, which stores a due time that update checks, or Destroying, which hides the
 * copy at once. WeaponSystemManager fills the shared Pool on waking and searches again at start if
 * it is still empty.
 */
#include "game/weapons/object_pool.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/renderer.hpp"

ZK_REFLECT(ObjectPool, zk::Component) {
    t.field("Active", &ObjectPool::Active).field("Prefab", &ObjectPool::Prefab);
    t.field("LifeTime", &ObjectPool::LifeTime).field("positionTemp", &ObjectPool::positionTemp);
    t.field("rotationTemp", &ObjectPool::rotationTemp).field("scaleTemp", &ObjectPool::scaleTemp);
    t.field("rigidBody", &ObjectPool::rigidBody).field("lineRenderer", &ObjectPool::lineRenderer);
    t.field("trailRenderer", &ObjectPool::trailRenderer).field("trailTemp", &ObjectPool::trailTemp);
}

ZK_REFLECT(ObjectPoolManager, zk::Component) {
    t.field("usedObject", &ObjectPoolManager::usedObject);
}

ZK_REFLECT(WeaponSystemManager, zk::Component) {}

zk::Ref<ObjectPoolManager> WeaponSystem::Pool;
ZK_STATIC("WeaponSystem.Pool", &WeaponSystem::Pool);

namespace {
double now() {
    return zk::time().time;
}
} // namespace

void ObjectPool::awake() {
    positionTemp = transform().position();
    rotationTemp = transform().rotation();
    scaleTemp = transform().local_scale();
    rigidBody = get_component<zk::Rigidbody>();
    lineRenderer = get_component<zk::LineRenderer>();
    trailRenderer = get_component<zk::TrailRenderer>();
    // OnSpawn sets the trail's time to 0, so update relies on this saved value to bring the length
    // back.
    if (auto* trail = trailRenderer.get()) trailTemp = trail->time;
}

void ObjectPool::on_enable() {
    // A shown copy is in use, also one made without a pool manager.
    Active = true;
    if (LifeTime > 0) SetDestroy(LifeTime);
}

void ObjectPool::update() {
    if (restoreTrail_) {
        restoreTrail_ = false;
        if (auto* trail = trailRenderer.get()) trail->time = trailTemp;
    }
    // A negative returnAt_ means nothing is scheduled. A lifetime of 3 set at time 10 stores 13,
    // and the first update at or after 13 returns the copy.
    if (returnAt_ >= 0 && now() >= returnAt_) {
        // Without a pool manager in the scene every return destroys.
        if (WeaponSystem::Pool)
            Destroying();
        else
            engine()->destroy(game_object());
        returnAt_ = -1;
    }
}

void ObjectPool::OnSpawn(const zk::Vec3& position, const zk::Vec3& scale, const zk::Quat& rotation,
                         zk::GameObject* prefab, float lifeTime) {
    // Any value but -1, also 0, overwrites the record's lifetime and stays, so a later spawn with
    // -1 uses it again.
    if (lifeTime != -1) LifeTime = lifeTime;
    // Destroying switched the renderer off, so a reused copy would stay invisible without this.
    if (auto* r = get_component<zk::Renderer>()) r->set_enabled(true);
    Prefab = prefab;
    zk::Transform& t = transform();
    t.set_position(position);
    t.set_rotation(rotation);
    t.set_local_scale(scale);
    // The spawn pose becomes the resting pose to which Destroying puts the copy back.
    positionTemp = position;
    rotationTemp = rotation;
    scaleTemp = scale;
    if (auto* body = rigidBody.get()) {
        // Speed and spin left from an earlier use must not carry over into the new one.
        body->set_velocity(zk::Vec3(0));
        body->set_angular_velocity(zk::Vec3(0));
    }
    if (auto* trail = trailRenderer.get()) {
        // With zero length the trail draws no streak from the old resting place to the new pose;
        // update restores the length afterwards.
        trail->time = 0;
        restoreTrail_ = true;
    }
    Active = true;
    // Drops the schedule of an earlier use. This must come before the enabling below, which sets a
    // new due time when LifeTime is above 0.
    returnAt_ = -1;
    if (game_object().active_self())
        on_enable(); // a fresh copy was enabled before its lifetime was set
    else
        game_object().set_active(true);
}

void ObjectPool::SetDestroy(float time) {
    returnAt_ = now() + time;
}

void ObjectPool::Destroying() {
    returnAt_ = -1;
    if (auto* r = get_component<zk::Renderer>()) r->set_enabled(false);
    zk::Transform& t = transform();
    t.set_local_scale(scaleTemp);
    t.set_position(positionTemp);
    t.set_rotation(rotationTemp);
    if (auto* body = rigidBody.get()) {
        body->set_velocity(zk::Vec3(0));
        body->set_angular_velocity(zk::Vec3(0));
    }
    if (auto* line = lineRenderer.get()) {
        const zk::Vec3 p = t.position();
        // Points 0 and 1 are both written below, so the line needs at least two. Putting them on
        // one spot, taken after the pose was reset, leaves no old beam to see when the copy is
        // shown again.
        if (line->position_count() < 2) line->set_position_count(2);
        if (line->use_world_space) {
            line->set_position(0, p);
            line->set_position(1, p);
        } else {
            line->set_position(0, zk::Vec3(0));
            line->set_position(1, zk::Vec3(0));
        }
    }
    if (auto* particles = get_component<zk::ParticleSystem>()) particles->stop();
    if (auto* trail = trailRenderer.get()) {
        trail->time = 0;
        trail->clear();
    }
    game_object().set_active(false);
    // From here on Instantiate may hand this copy out again.
    Active = false;
}

zk::GameObject* ObjectPoolManager::Instantiate(zk::GameObject* obj, const zk::Vec3& position,
                                               const zk::Quat& rotation, float lifeTime) {
    if (!obj) return nullptr;
    // The template's scale is applied at each spawn, so a size changed during an earlier use does
    // not persist.
    const zk::Vec3 scale = obj->transform().local_scale();
    for (auto& ref : usedObject) {
        ObjectPool* rec = ref.get();
        // Passes over empty references, copies in use and copies of other templates. If the first
        // of three copies of obj is in use and the others rest, the second is taken.
        if (!rec || rec->Active || rec->Prefab.get() != obj) continue;
        rec->OnSpawn(position, scale, rotation, obj, lifeTime);
        return &rec->game_object();
    }
    zk::GameObject& made = engine()->spawn(*obj, position, rotation);
    ObjectPool* rec = made.get_component<ObjectPool>();
    // A copy without a record has no resting state to find it by, so it stays out of usedObject
    // and Spawn handles its lifetime.
    if (!rec) {
        made.set_active(true); // a copy of a hidden original is put to use all the same
        return &made;
    }
    rec->OnSpawn(position, scale, rotation, obj, lifeTime);
    usedObject.emplace_back(rec);
    return &made;
}

zk::GameObject* WeaponSystem::Spawn(zk::GameObject* obj, const zk::Vec3& position,
                                    const zk::Quat& rotation, float lifeTime) {
    if (!obj) return nullptr;
    zk::Engine& engine = zk::Engine::current();
    zk::GameObject* made = nullptr;
    if (ObjectPoolManager* pool = Pool.get()) {
        made = pool->Instantiate(obj, position, rotation, lifeTime);
        // OnSpawn has already set up the return of a copy with a record. Going on to the timed
        // destruction below would destroy a copy that the pool means to reuse.
        if (made && made->get_component<ObjectPool>()) return made;
    } else {
        made = &engine.spawn(*obj, position, rotation);
        made->set_active(true); // a copy of a hidden original is put to use all the same
    }
    if (made && lifeTime > 0) engine.destroy(*made, lifeTime);
    return made;
}

void WeaponSystem::Release(zk::GameObject& go, float delay) {
    // Both are needed: without a record the copy cannot rest, and without a manager nothing would
    // hand it out again.
    if (auto* rec = go.get_component<ObjectPool>(); rec && Pool) {
        if (delay > 0)
            rec->SetDestroy(delay);
        else
            rec->Destroying();
        return;
    }
    zk::Engine::current().destroy(go, delay);
}

void WeaponSystemManager::awake() {
    // Every component of the scene wakes before any is enabled, so look at the objects
    // rather than the enabled components.
    WeaponSystem::Pool = nullptr;
    // The first manager on an active object wins. If there is none, Pool stays empty, as it was
    // cleared above, until start searches again.
    for (const auto& go : engine()->objects())
        if (go && !go->destroyed() && go->active_in_hierarchy())
            if (auto* m = go->get_component<ObjectPoolManager>()) {
                WeaponSystem::Pool = m;
                return;
            }
}

void WeaponSystemManager::start() {
    // A manager found on waking is kept; the search runs only when Pool is still empty.
    if (!WeaponSystem::Pool)
        WeaponSystem::Pool = engine()->find_object_of_type<ObjectPoolManager>();
}

/*
 * Decides when a projectile goes off and which objects its damage reaches. A contact or the fuse
 * leads to Active(), which acts once per enabling: it spawns the effect, runs the blast if the
 * carrier is explosive, and releases the object last. Contact damage is sent just before that
 * call. A blast first pushes bodies, then sends damage to the objects in its own, separately set
 * radius.
 */
#include "game/weapons/damage_carriers.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/object_pool.hpp"

#include <algorithm>

ZK_REFLECT(DamageBase, zk::Component) {
    t.field("Effect", &DamageBase::Effect).field("Owner", &DamageBase::Owner);
    t.field("Damage", &DamageBase::Damage).field("Damage1", &DamageBase::Damage1);
    t.field("objectPool", &DamageBase::objectPool).field("TargetTag", &DamageBase::TargetTag);
    t.field("IgnoreTag", &DamageBase::IgnoreTag);
}

ZK_REFLECT(Damage1, DamageBase) {
    t.field("Explosive", &Damage1::Explosive).field("DamageRadius", &Damage1::DamageRadius);
    t.field("ExplosionRadius", &Damage1::ExplosionRadius)
        .field("ExplosionForce", &Damage1::ExplosionForce);
    t.field("HitedActive", &Damage1::HitedActive).field("TimeActive", &Damage1::TimeActive);
    t.field("timetemp", &Damage1::timetemp).field("objPool", &Damage1::objPool);
}

ZK_REFLECT(Damage, Damage1) {
    t.field("minDamge", &Damage::minDamge).field("maxDamge", &Damage::maxDamge);
    t.field("damageChuanshu", &Damage::damageChuanshu);
}

namespace {
float now() {
    return static_cast<float>(zk::time().time);
}
} // namespace

bool DamageBase::DoDamageCheck(const zk::GameObject& gob) const {
    return std::find(IgnoreTag.begin(), IgnoreTag.end(), gob.tag) == IgnoreTag.end();
}

// Owner has to be set before this call, otherwise only the colliders on the passed object itself
// are covered and the rest of the shooter's hierarchy is not.
void DamageBase::IgnoreSelf(zk::GameObject& owner) {
    zk::Collider* own = get_component<zk::Collider>();
    if (!own) return;
    zk::PhysicsWorld& world = engine()->subsystem<zk::PhysicsWorld>();
    for (zk::Collider* c : owner.get_components<zk::Collider>())
        if (c != own) world.ignore_collision(*own, *c);
    if (zk::GameObject* shooter = Owner.get())
        for (zk::Collider* c :
             shooter->transform().root()->game_object().get_components_in_children<zk::Collider>(
                 true))
            if (c != own) world.ignore_collision(*own, *c);
}

void Damage1::awake() {
    objPool = get_component<ObjectPool>();
}

// Restarts the fuse and clears the spent mark, so a pooled carrier can go off again each time it
// is enabled.
void Damage1::on_enable() {
    timetemp = now();
    spent_ = false;
}

void Damage1::update() {
    // Drawn before the fuse test, so a detonation in this same call uses the fresh amount.
    draw_damage();
    if (ObjectPool* rec = objPool.get(); rec && !rec->Active) return;
    // With TimeActive 3 and enabling at time 10, the fuse fires at the first update at or after
    // 13. With TimeActive 0 it fires at the first update if HitedActive is false, and not at all
    // if it is true.
    if ((!HitedActive || TimeActive > 0) && now() >= timetemp + TimeActive) Active();
}

void Damage1::on_collision_enter(const zk::Collision& collision) {
    if (!HitedActive || spent_) return;
    if (ObjectPool* rec = objPool.get(); rec && !rec->Active) return;
    // Tags are tested on the object of the body struck when there is one, not on the part that was
    // touched.
    zk::GameObject* hit = collision.body_object ? collision.body_object : collision.game_object;
    if (!hit || !DoDamageCheck(*hit) || hit->tag == game_object().tag) return;
    // Sent before Active(), which ends by releasing this carrier.
    if (!Explosive) NormalDamage(collision);
    Active();
}

void Damage1::NormalDamage(const zk::Collision& collision) {
    // The part struck takes the hit when it has a receiver of its own (an armour plate
    // or a weak spot of a tank); otherwise the object of its body does (the tank).
    const DamagePack pack{Damage, 0, Owner};
    zk::GameObject* part = collision.game_object;
    if (part && zk::send_message(*part, "ApplyDamage", pack) > 0) return;
    if (zk::GameObject* body = collision.body_object; body && body != part)
        zk::send_message(*body, "ApplyDamage", pack);
}

void Damage1::Active() {
    if (spent_) return;
    // Set before the effect and the blast, so a call that comes back here while they run does
    // nothing.
    spent_ = true;
    if (zk::GameObject* effect = Effect.get())
        WeaponSystem::Spawn(effect, transform().position(), transform().rotation(), 3);
    if (Explosive) ExplosionDamage();
    // Comes last because the blast still reads this object's position, owner and amount.
    WeaponSystem::Release(game_object());
}

void Damage1::ExplosionDamage() {
    zk::PhysicsWorld& world = engine()->subsystem<zk::PhysicsWorld>();
    const zk::Vec3 centre = transform().position();
    std::vector<zk::Rigidbody*> pushed;
    const zk::Rigidbody* own = get_component<zk::Rigidbody>();
    for (zk::Collider* c : world.overlap_sphere(centre, ExplosionRadius)) {
        zk::Rigidbody* body = c->attached_rigidbody();
        // A body with three colliders in range can turn up three times in the list; remembering it
        // gives it one push instead of three.
        if (!body || body == own || std::find(pushed.begin(), pushed.end(), body) != pushed.end())
            continue;
        pushed.push_back(body);
        body->add_explosion_force(ExplosionForce, centre, ExplosionRadius, 3);
    }
    // Hold handles: a receiver may hide or remove objects while the list is walked.
    std::vector<zk::Ref<zk::Collider>> reached;
    // A second query, because the two radii are set separately. It works per collider, so an
    // object with two colliders in reach gets two messages.
    for (zk::Collider* c : world.overlap_sphere(centre, DamageRadius))
        reached.emplace_back(c);
    zk::GameObject* owner = Owner.get();
    for (auto& ref : reached) {
        zk::Collider* c = ref.get();
        // An earlier message in this loop may have removed the collider.
        if (!c) continue;
        zk::GameObject& target = c->game_object();
        if (&target == &game_object() || !DoDamageCheck(target) || (owner && &target == owner))
            continue;
        // Runs before the message, so the recorded amount is already current when a receiver
        // handles the hit.
        blast_sending(Damage);
        zk::send_message(target, "ApplyDamage", DamagePack{Damage, 0, Owner});
    }
}

void Damage::draw_damage() {
    // The qualified name is needed because plain Damage names this class here. Bounds of 10 and 15
    // give 10 to 14; with equal or reversed bounds the next line replaces the draw with the
    // minimum.
    DamageBase::Damage = zk::rng().range(minDamge, maxDamge);
    if (maxDamge <= minDamge) DamageBase::Damage = minDamge;
}

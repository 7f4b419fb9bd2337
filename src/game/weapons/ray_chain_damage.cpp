/*
 * Both carriers do their work in start() and again whenever the object is enabled later, and that
 * second path lets a carrier act anew without being created again. The actived flag links the two:
 * it turns true at the end of start(), so an enable that comes before the first start() does
 * nothing. What they spawn goes through WeaponSystem::Spawn, and a spawned object that has a
 * DamageBase takes over this carrier's TargetTag.
 */
#include "game/weapons/ray_chain_damage.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/renderer.hpp"
#include "game/weapons/object_pool.hpp"

#include <glm/geometric.hpp>

ZK_REFLECT(RayShoot, DamageBase) {
    t.field("Range", &RayShoot::Range).field("AimPoint", &RayShoot::AimPoint);
    t.field("Explosion", &RayShoot::Explosion).field("LifeTime", &RayShoot::LifeTime);
    t.field("Trail", &RayShoot::Trail).field("objPool", &RayShoot::objPool);
    t.field("actived", &RayShoot::actived);
}

ZK_REFLECT(ChainDamage, DamageBase) {
    t.field("ChainObject", &ChainDamage::ChainObject)
        .field("NumberChain", &ChainDamage::NumberChain);
    t.field("Distance", &ChainDamage::Distance).field("Direction", &ChainDamage::Direction);
    t.field("actived", &ChainDamage::actived);
}

void RayShoot::awake() {
    objPool = get_component<ObjectPool>();
    if (!Trail) Trail = get_component<zk::LineRenderer>();
}

void RayShoot::on_enable() {
    // Without a pool the carrier is destroyed after its first shot, so only pooled ones fire again
    // here.
    if (actived && objPool) ShootRay();
}

void RayShoot::start() {
    ShootRay();
    actived = true;
}

void RayShoot::ShootRay() {
    zk::GameObject* owner = Owner.get();
    if (owner) IgnoreSelf(*owner);
    const zk::Vec3 from = transform().position();
    const zk::Vec3 dir = transform().forward();
    // The ray skips the carrier and the shooter's own tank, as its contacts do.
    const zk::Transform* shooter = owner ? owner->transform().root() : nullptr;
    const zk::RaycastHit* hit = nullptr;
    auto hits =
        engine()->subsystem<zk::PhysicsWorld>().raycast_all(from, dir, static_cast<float>(Range));
    for (const auto& h : hits) {
        const zk::Transform* root = h.collider->game_object().transform().root();
        // The carrier is matched by object but the shooter by hierarchy root, so a collider
        // anywhere under the shooter's root is passed over. The first remaining entry wins, which
        // makes the order of raycast_all matter.
        if (&h.collider->game_object() == &game_object() || (shooter && root == shooter)) continue;
        // Points into hits, which must stay unchanged until the damage has been sent.
        hit = &h;
        break;
    }
    AimPoint = hit ? hit->point : from + dir * static_cast<float>(Range);
    zk::GameObject* boom = nullptr;
    if (zk::GameObject* tmpl = Explosion.get())
        boom = WeaponSystem::Spawn(tmpl, AimPoint, transform().rotation());
    if (hit) zk::send_message(hit->collider->game_object(), "ApplyDamage", DamageBase::Damage);
    if (boom) {
        boom->transform().set_rotation(zk::look_rotation(dir));
        if (auto* carrier = boom->get_component<DamageBase>()) carrier->TargetTag = TargetTag;
    }
    if (zk::LineRenderer* line = Trail.get()) {
        // Both points are world positions, so the line must not apply its own transform to them.
        line->use_world_space = true;
        line->set_positions({from, AimPoint});
    }
    if (!objPool) engine()->destroy(game_object(), LifeTime);
}

void ChainDamage::on_enable() {
    if (actived) chainDamage();
}

void ChainDamage::start() {
    chainDamage();
    actived = true;
}

// The search radius restarts at Distance for each tag and shrinks with each nearer object, so list
// order decides how many links are thrown. With Distance 100 and objects at 80, 90 and 40 in
// front, the first and third get a link and the second is skipped.
void ChainDamage::chainDamage() {
    zk::GameObject* link = ChainObject.get();
    const zk::Vec3 at = transform().position();
    const zk::Vec3 forward = transform().forward();
    int made = 0;
    for (const std::string& tag : TargetTag) {
        float least = static_cast<float>(Distance);
        for (zk::GameObject* go : engine()->find_all_with_tag(tag)) {
            const zk::Vec3 to = go->transform().position() - at;
            const float d = glm::length(to);
            if (!(d < least)) continue;
            least = d;
            // The zero test comes first because to / d would otherwise divide by zero. Direction
            // 0.5 admits targets up to 60 degrees off the forward axis.
            if (d <= 0 || glm::dot(forward, to / d) < Direction || made > NumberChain || !link)
                continue;
            zk::GameObject* next = WeaponSystem::Spawn(link, at, zk::look_rotation(to / d));
            ++made;
            if (next)
                if (auto* carrier = next->get_component<DamageBase>())
                    carrier->TargetTag = TargetTag;
        }
    }
}

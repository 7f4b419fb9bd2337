/*
 * Answers physics contacts by spawning effect copies. Marks and splashes depend on the tag of the
 * touching object and are placed from the first contact's point and normal, while Xiaoshi bursts
 * at its own pose whatever touches it. Marks go through WeaponSystem and may be reused; splashes
 * and bursts are spawned directly by the engine.
 */
#include "game/weapons/impact_effects.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/physics_types.hpp"
#include "game/menus/settings.hpp"
#include "game/weapons/object_pool.hpp"

ZK_REFLECT(danhen, zk::Component) {
    t.field("danhenji", &danhen::danhenji);
}
ZK_REFLECT(danhenLifeTime, zk::Component) {
    t.field("Lifetime", &danhenLifeTime::Lifetime);
}
ZK_REFLECT(waterxiaoguo, zk::Component) {
    t.field("shuihua", &waterxiaoguo::shuihua).field("xiaoshuihua", &waterxiaoguo::xiaoshuihua);
}
ZK_REFLECT(Xiaoshi, zk::Component) {
    t.field("explosionTimeUp", &Xiaoshi::explosionTimeUp)
        .field("exlosionEffect", &Xiaoshi::exlosionEffect);
}

namespace {
/// The object that touched us: the one carrying its body, else the collider's own.
zk::GameObject* toucher(const zk::Collision& c) {
    // The collider may sit on a child, so the tags checked below are those of the object with the
    // body when there is one.
    return c.body_object ? c.body_object : c.game_object;
}
} // namespace

void danhen::on_collision_enter(const zk::Collision& collision) {
    // No marks at the low graphics quality option.
    if (QualitySetting::num == 0 || collision.contacts.empty()) return;
    zk::GameObject* other = toucher(collision);
    zk::GameObject* mark = danhenji.get();
    if (!other || !mark || other->tag != "paodan") return;
    const zk::ContactPoint& first = collision.contacts.front();
    // The lift is along world up, not along the normal: a contact at height 3 puts the mark at
    // 3.2, on a wall too.
    const zk::Vec3 at = first.point + zk::Vec3(0, 0.2f, 0);
    WeaponSystem::Spawn(mark, at, zk::look_rotation(first.normal));
}

void danhenLifeTime::start() {
    // A pooled mark goes back to the pool by its record's lifetime instead.
    if (!get_component<ObjectPool>()) engine()->destroy(game_object(), Lifetime);
}

void waterxiaoguo::on_collision_enter(const zk::Collision& collision) {
    if (collision.contacts.empty()) return;
    zk::GameObject* other = toucher(collision);
    if (!other) return;
    const zk::ContactPoint& first = collision.contacts.front();
    // Turns the template's up axis onto the surface normal; level water, with normal (0, 1, 0),
    // leaves it unturned.
    const zk::Quat turn = zk::from_to_rotation(zk::Vec3(0, 1, 0), first.normal);
    const zk::Vec3 at = first.point + zk::Vec3(0, 0.1f, 0);
    // Stays null for other tags, and then nothing is spawned.
    zk::GameObject* splash = nullptr;
    if (other->tag == "Bullet")
        splash = xiaoshuihua.get();
    else if (other->tag == "paodan" || other->tag == "rock")
        splash = shuihua.get();
    if (splash) engine()->spawn(*splash, at, turn).set_active(true);
}

void Xiaoshi::on_collision_enter(const zk::Collision&) {
    // The object is removed only at the end of the frame, so a second contact may still arrive;
    // the flag keeps it to one burst.
    if (gone_) return;
    gone_ = true;
    zk::Engine& engine = *this->engine();
    if (zk::GameObject* effect = exlosionEffect.get()) {
        zk::GameObject& boom =
            engine.spawn(*effect, transform().position(), transform().rotation());
        boom.set_active(true);
        // The effect is an object of its own, so its timer runs on after the prop is gone.
        engine.destroy(boom, explosionTimeUp);
    }
    engine.destroy(game_object());
}

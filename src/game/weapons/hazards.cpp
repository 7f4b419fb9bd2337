/*
 * Hazards that act when two referenced objects come close to each other, tested every frame
 * through near(). objectBoom goes off once, by distance or by contact, and removes itself;
 * juliBoom stays and repeats its effect and damage in each frame the range holds; destroyobj
 * removes a third object. The first two subtract hit points directly from the controlled tank
 * instead of sending "ApplyDamage".
 */
#include "game/weapons/hazards.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"

ZK_REFLECT(objectBoom, zk::Component) {
    t.field("Player", &objectBoom::Player).field("target", &objectBoom::target);
    t.field("wanjia", &objectBoom::wanjia).field("baozhajuli", &objectBoom::baozhajuli);
    t.field("damage", &objectBoom::damage).field("Effect", &objectBoom::Effect);
    t.field("TankController", &objectBoom::TankController);
}

ZK_REFLECT(juliBoom, zk::Component) {
    t.field("Player", &juliBoom::Player).field("target", &juliBoom::target);
    t.field("baozhajuli", &juliBoom::baozhajuli).field("damage", &juliBoom::damage);
    t.field("Effect", &juliBoom::Effect).field("TankController", &juliBoom::TankController);
}

ZK_REFLECT(destroyobj, zk::Component) {
    t.field("time", &destroyobj::time).field("distance", &destroyobj::distance);
    t.field("wuti", &destroyobj::wuti)
        .field("obj", &destroyobj::obj)
        .field("Player", &destroyobj::Player);
}

namespace {
/// Whether both ends exist and lie at most `range` apart.
bool near(const zk::Ref<zk::GameObject>& a, const zk::Ref<zk::GameObject>& b, float range) {
    if (!a || !b) return false;
    // The limit is inclusive, so a distance of exactly `range` counts, and height differences
    // count too.
    return zk::distance(a->transform().position(), b->transform().position()) <= range;
}

void hurt_player(const zk::Ref<TankController>& controls, int damage) {
    // The damage goes to the tank the controls target at this moment, whichever object near()
    // measured. Nothing here stops HP at 0.
    if (TankController* c = controls.get())
        if (Tank* tank = c->TargetTank.get()) tank->HP -= damage;
}

void spawn_effect(zk::Component& at, const zk::Ref<zk::GameObject>& effect) {
    if (zk::GameObject* fx = effect.get())
        at.engine()
            ->spawn(*fx, at.transform().position(), at.transform().rotation())
            .set_active(true);
}
} // namespace

void objectBoom::start() {
    TankController = engine()->find_object_of_type<::TankController>();
    // The references set beforehand are replaced only when the lookup succeeds; otherwise they
    // stay in use.
    if (zk::GameObject* player = engine()->find("62")) {
        wanjia = player;
        Player = player;
    }
}

bool objectBoom::in_range() const {
    return near(Player, target, baozhajuli);
}

void objectBoom::burst(bool hurt) {
    // Removal waits for the end of the frame, so an update and a collision in the same frame can
    // both get here; the flag keeps the effect and the damage to one.
    if (gone_) return;
    gone_ = true;
    spawn_effect(*this, Effect);
    if (hurt) hurt_player(TankController, damage);
    engine()->destroy(game_object());
}

void objectBoom::update() {
    if (in_range()) burst(true);
}

void objectBoom::on_collision_enter(const zk::Collision&) {
    // Any contact sets it off, but the player is hurt only if Player and target are also within
    // baozhajuli.
    burst(in_range());
}

void juliBoom::start() {
    TankController = engine()->find_object_of_type<::TankController>();
}

void juliBoom::update() {
    if (!near(Player, target, baozhajuli)) return;
    spawn_effect(*this, Effect);
    hurt_player(TankController, damage);
}

void destroyobj::update() {
    // `wuti` is the object removed, while Player and `obj` serve only for the distance test.
    if (zk::GameObject* thing = wuti.get(); thing && near(Player, obj, distance))
        engine()->destroy(*thing, time);
}

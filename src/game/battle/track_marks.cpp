/*
 * Holds two independent components. On a collision, trackhenji spawns a copy of its template at
 * the contact, while trackshow switches its whole trail object once at start and afterwards
 * toggles just the trail's renderer from trigger events.
 */
#include "game/battle/track_marks.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_types.hpp"
#include "engine/render/renderer.hpp"
#include "game/menus/settings.hpp"

ZK_REFLECT(trackhenji, zk::Component) {
    t.field("trackyinhen", &trackhenji::trackyinhen);
}
ZK_REFLECT(trackshow, zk::Component) {
    t.field("trail", &trackshow::trail);
}

void trackhenji::on_collision_enter(const zk::Collision& collision) {
    if (collision.contacts.empty() || !collision.game_object) return;
    zk::GameObject* mark = trackyinhen.get();
    if (!mark || !collision.game_object->compare_tag("track")) return;
    const zk::ContactPoint& c = collision.contacts.front();
    // Only the first contact leaves a mark, raised 0.3 along world Y and facing along the surface
    // normal.
    engine()->spawn(*mark, c.point + zk::Vec3(0, 0.3f, 0), zk::look_rotation(c.normal));
}

void trackshow::start() {
    zk::GameObject* t = trail.get();
    if (!t) return;
    // Any value other than 0 or 1 leaves the object as the scene set it.
    if (trackbool::trackkaiguan == 0)
        t->set_active(true);
    else if (trackbool::trackkaiguan == 1)
        t->set_active(false);
}

void trackshow::draw_trail(bool on) {
    if (zk::GameObject* t = trail.get())
        if (auto* r = t->get_component<zk::TrailRenderer>()) r->set_enabled(on);
}

void trackshow::on_trigger_enter(zk::Collider&) {
    draw_trail(true);
}
void trackshow::on_trigger_stay(zk::Collider&) {
    draw_trail(true);
}
void trackshow::on_trigger_exit(zk::Collider&) {
    draw_trail(false);
}

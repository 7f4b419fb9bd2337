/*
 * Each late update puts the bar back at its rest position, measures it and the shown reticles as
 * screen rectangles, and moves it along the camera's up only when the two cross. start() has to
 * run first, as it records the rest position and resolves the reticle paths once. Because every
 * measurement begins from rest, the lift of one frame never adds to that of the frame before.
 */
#include "game/weapons/reticle_clearance.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/graphic.hpp"

#include <algorithm>

ZK_REFLECT(ReticleClearance, zk::Component) {
    t.field("Reticles", &ReticleClearance::Reticles)
        .field("Margin", &ReticleClearance::Margin)
        .field("lifted", &ReticleClearance::lifted);
}

namespace {

bool empty(const zk::Rect& r) { return r.width <= 0 || r.height <= 0; }

// An empty operand is left out, so its position cannot stretch the result. This also lets callers
// start from an empty rectangle and add to it.
zk::Rect unite(const zk::Rect& a, const zk::Rect& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width),
                y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool overlap(const zk::Rect& a, const zk::Rect& b) {
    // The comparisons are strict, so rectangles that only share an edge do not overlap.
    return !empty(a) && !empty(b) && a.x < b.x + b.width && b.x < a.x + a.width &&
           a.y < b.y + b.height && b.y < a.y + a.height;
}

/// The screen rectangle of every drawn widget at or under `t`.
zk::Rect drawn_under(const zk::Transform& t) {
    zk::Rect out;
    const zk::GameObject& go = t.game_object();
    // An inactive parent ends the walk, so nothing below it counts.
    if (!go.active_in_hierarchy()) return out;
    if (const auto* g = go.get_component<zk::Graphic>(); g && g->enabled())
        if (const auto* r = go.get_component<zk::RectTransform>()) out = r->screen_rect();
    for (const zk::Transform* child : t.children())
        out = unite(out, drawn_under(*child));
    return out;
}

} // namespace

void ReticleClearance::start() {
    rest_ = transform().local_position();
    for (const std::string& path : Reticles)
        if (zk::GameObject* go = engine()->find(path))
            if (auto* r = go->get_component<zk::RectTransform>()) reticles_.emplace_back(r);
}

zk::Rect ReticleClearance::DrawnRect() const { return drawn_under(transform()); }

zk::Rect ReticleClearance::ReticleRect() const {
    zk::Rect out;
    for (const zk::Ref<zk::RectTransform>& ref : reticles_)
        if (const zk::RectTransform* r = ref.get(); r && r->game_object().active_in_hierarchy())
            out = unite(out, r->screen_rect());
    return out;
}

void ReticleClearance::late_update() {
    transform().set_local_position(rest_);
    lifted = 0;
    const zk::Camera* cam = zk::Camera::main();
    const zk::Rect ring = ReticleRect();
    if (!cam || empty(ring)) return;
    const zk::Rect bar = DrawnRect();
    if (!overlap(bar, ring)) return;
    // Pixels per world unit along the view's up at the bar's depth.
    const zk::Vec3 up = cam->transform().up();
    const zk::Vec3 at = transform().position();
    const zk::Vec3 a = cam->world_to_screen_point(at), b = cam->world_to_screen_point(at + up);
    const float per_unit = b.y - a.y;
    if (a.z <= 0 || per_unit <= 1e-3f) return; // behind the camera or edge-on
    // With ring.y 200, height 50, Margin 6 and bar.y 236 the bar needs 20 pixels; at 40 pixels per
    // unit it rises 0.5.
    const float need = ring.y + ring.height + Margin - bar.y;
    lifted = need / per_unit;
    transform().set_position(at + up * lifted);
}

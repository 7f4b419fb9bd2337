/*
 * Registers the drawing components' fields for reflection and holds their logic: material access,
 * shape lookup, line points and trail upkeep. A trail hands the render system a raw pointer to
 * itself when enabled and withdraws it when disabled. In between, step() keeps its points in birth
 * order, oldest first, which the expiry loop relies on.
 */
#include "engine/render/renderer.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_system.hpp"

namespace zk {

ZK_REFLECT_NAMED(Renderer, Component, "Renderer") {
    t.field("materials", &Renderer::materials);
    t.field("cast_shadows", &Renderer::cast_shadows);
    t.field("receive_shadows", &Renderer::receive_shadows);
}
ZK_REFLECT_NAMED(MeshFilter, Component, "MeshFilter") { t.field("mesh", &MeshFilter::mesh); }
ZK_REFLECT_NAMED(MeshRenderer, Renderer, "MeshRenderer") {}
ZK_REFLECT_NAMED(Light, Component, "Light") {
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    t.field("shadows", &Light::shadows);
    t.field("shadow_strength", &Light::shadow_strength);
}
ZK_REFLECT_NAMED(LineRenderer, Renderer, "LineRenderer") {
    t.field("positions", &LineRenderer::positions);
    t.field("use_world_space", &LineRenderer::use_world_space);
    t.field("start_width", &LineRenderer::start_width);
    t.field("end_width", &LineRenderer::end_width);
    t.field("start_color", &LineRenderer::start_color);
    t.field("end_color", &LineRenderer::end_color);
}
ZK_REFLECT_NAMED(TrailRenderer, Renderer, "TrailRenderer") {
    t.field("time", &TrailRenderer::time);
    t.field("start_width", &TrailRenderer::start_width);
    t.field("end_width", &TrailRenderer::end_width);
    t.field("start_color", &TrailRenderer::start_color);
    t.field("end_color", &TrailRenderer::end_color);
    t.field("min_vertex_distance", &TrailRenderer::min_vertex_distance);
    t.field("emitting", &TrailRenderer::emitting);
}

// The reference points into `materials`, so adding to or clearing that list can leave it dangling.
Material& Renderer::material() {
    if (materials.empty()) materials.emplace_back();
    return materials.front();
}

// The name is looked up on each call, so a changed `mesh` shows at the next one, unless a mesh set
// in code overrides it.
std::shared_ptr<const Mesh> MeshFilter::shared_mesh() const {
    if (custom_) return custom_;
    PrimitiveType p;
    if (!primitive_from_name(mesh, p)) return nullptr;
    return primitive_mesh(p);
}

void LineRenderer::set_position(int i, const Vec3& p) {
    if (i >= 0 && i < position_count()) positions[static_cast<size_t>(i)] = p;
}

// A bad index gives the origin, which looks the same as a real point there.
Vec3 LineRenderer::get_position(int i) const {
    return i >= 0 && i < position_count() ? positions[static_cast<size_t>(i)] : Vec3(0);
}

std::vector<Vec3> LineRenderer::world_positions() const {
    if (use_world_space) return positions;
    std::vector<Vec3> out;
    out.reserve(positions.size());
    for (const Vec3& p : positions) out.push_back(transform().transform_point(p));
    return out;
}

// Leaves out `points_`, so a copy starts without a ribbon. A new field must be added here by hand
// or copies lose it.
TrailRenderer::TrailRenderer(const TrailRenderer& o)
    : Renderer(o), time(o.time), start_width(o.start_width), end_width(o.end_width),
      start_color(o.start_color), end_color(o.end_color), min_vertex_distance(o.min_vertex_distance),
      emitting(o.emitting) {}

void TrailRenderer::awake() {
    // The render step adds and ages points, headless too.
    if (Engine* e = engine()) e->subsystem<RenderSystem>();
}

void TrailRenderer::on_enable() {
    if (Engine* e = engine()) e->subsystem<RenderSystem>().effect_enabled(*this);
}

// Clearing the points keeps a re-enabled trail from stretching a ribbon from its old place to the
// new one.
void TrailRenderer::on_disable() {
    points_.clear();
    if (Engine* e = engine())
        if (RenderSystem* r = e->find_subsystem<RenderSystem>()) r->effect_disabled(*this);
}

// Expiry runs first, even when not emitting, so an old ribbon still fades out. With `time` 1, a
// point born at 2.0 goes at 3.0.
void TrailRenderer::step(double now) {
    while (!points_.empty() && now - points_.front().born >= time) points_.pop_front();
    if (!emitting || time <= 0) return;
    const Vec3 p = transform().position();
    // Distance is measured from the last stored point, not the last frame: at 0.04 per step and a
    // minimum of 0.1, the third step adds a point.
    if (points_.empty() || distance(points_.back().position, p) >= min_vertex_distance)
        points_.push_back({p, now});
}

} // namespace zk

#include "engine/ui/rect_transform.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_system.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace zk {

ZK_REFLECT_NAMED(RectTransform, Component, "RectTransform") {
    t.field("anchor_min", &RectTransform::anchor_min).field("anchor_max", &RectTransform::anchor_max);
    t.field("pivot", &RectTransform::pivot).field("anchored_position", &RectTransform::anchored_position);
    t.field("size_delta", &RectTransform::size_delta);
}

ZK_REFLECT_NAMED(Canvas, Component, "Canvas") {
    t.field("sorting_order", &Canvas::sorting_order).field("render_mode", &Canvas::render_mode);
    t.field("world_unit_size", &Canvas::world_unit_size);
}

ZK_REFLECT_NAMED(ModalPanel, Component, "ModalPanel") { (void)t; }

ZK_REFLECT_NAMED(CanvasScaler, Component, "CanvasScaler") {
    t.field("ui_scale_mode", &CanvasScaler::ui_scale_mode).field("scale_factor", &CanvasScaler::scale_factor);
    t.field("reference_resolution", &CanvasScaler::reference_resolution);
    t.field("screen_match_mode", &CanvasScaler::screen_match_mode);
    t.field("match_width_or_height", &CanvasScaler::match_width_or_height);
}

Vec2 ui_screen_size() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

// ---------------------------------------------------------------------------
// Canvas

void RectTransform::awake() { game_object().mark_widget(); }

void Canvas::awake() {
    // The event pass and the widget drawing live in the UI subsystem; make sure it runs.
    if (Engine* e = engine()) e->subsystem<UiSystem>();
}

float Canvas::scale_factor() const {
    const auto* scaler = get_component<CanvasScaler>();
    const float s = scaler && scaler->enabled() ? scaler->scale_for(ui_screen_size()) : 1.0f;
    // The player's display scale enlarges (or shrinks) every screen canvas alike; a
    // world-space panel keeps its size in the world.
    const float base = s > 0 ? s : 1.0f;
    if (world_space()) return base;
    float display = clamp(CanvasScaler::display_scale, 0.5f, 3.0f);
    // Enlarging stops where the canvas would be smaller than 800x600 units, the smallest
    // screen the layouts are made for (so a large scale on a small window cannot pile
    // the panels onto each other).
    const Vec2 screen = ui_screen_size();
    const float room = std::min(screen.x / (800 * base), screen.y / (600 * base));
    if (display > 1) display = std::min(display, std::max(1.0f, room));
    return base * display;
}

void Canvas::on_enable() {
    if (Engine* e = engine()) e->subsystem<UiSystem>().add_canvas(*this);
}

// A screen canvas of 1920 by 1080 pixels at scale 2 is 960 by 540 units. A world-space canvas asks
// its own rectangle instead; RectTransform::size() calls back here only for screen roots, so the
// two cannot recurse endlessly.
Vec2 Canvas::size() const {
    if (world_space()) {
        const auto* r = get_component<RectTransform>();
        return r ? r->size() : Vec2(0);
    }
    return ui_screen_size() / scale_factor();
}

float Canvas::world_depth() const {
    const Camera* cam = Camera::main();
    return cam ? cam->world_to_screen_point(transform().position()).z : 0.0f;
}

bool Canvas::is_root() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->game_object().get_component<Canvas>()) return false;
    return true;
}

float CanvasScaler::display_scale = 1;
ZK_STATIC("CanvasScaler.displayScale", &CanvasScaler::display_scale);

float CanvasScaler::scale_for(const Vec2& screen) const {
    if (ui_scale_mode == ScaleMode::ConstantPixelSize) return scale_factor;
    if (reference_resolution.x <= 0 || reference_resolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // For a 1600 by 600 screen and an 800 by 600 reference the ratios are 2 and 1: Expand gives 1,
    // Shrink gives 2, and a match of 0.5 gives about 1.41.
    const float rw = screen.x / reference_resolution.x, rh = screen.y / reference_resolution.y;
    switch (screen_match_mode) {
    case ScreenMatchMode::Expand: return std::min(rw, rh);
    case ScreenMatchMode::Shrink: return std::max(rw, rh);
    case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    // Blending the logarithms keeps a half-way match symmetric (x2 one way, x0.5 the other).
    const float m = clamp01(match_width_or_height);
    return std::pow(2.0f, (1 - m) * std::log2(rw) + m * std::log2(rh));
}

// ---------------------------------------------------------------------------
// RectTransform

namespace {
/// The screen-covering root canvas on this object, when the object is one.
Canvas* root_canvas_on(const GameObject& go) {
    Canvas* c = go.get_component<Canvas>();
    return c && !c->world_space() && c->is_root() ? c : nullptr;
}

/// A world-space canvas's local space (canvas units) to screen pixels: the projection
/// of its plane taken as flat about the pivot, which is exact at the pivot and close
/// enough over a panel that is small against its distance.
bool world_canvas_to_screen(const Canvas& c, Mat4& out) {
    const Camera* cam = Camera::main();
    if (!cam || c.world_unit_size <= 0) return false;
    const Transform& t = c.transform();
    const Vec3 o = cam->world_to_screen_point(t.position());
    // Written as a negation so that NaN fails too.
    if (!(o.z > 0)) return false;
    // A step of many units keeps the difference well above float noise far away.
    constexpr float kStep = 100;
    const Vec3 ex = cam->world_to_screen_point(t.transform_point({kStep * c.world_unit_size, 0, 0}));
    const Vec3 ey = cam->world_to_screen_point(t.transform_point({0, kStep * c.world_unit_size, 0}));
    if (!(ex.z > 0) || !(ey.z > 0)) return false;
    // Pixels per canvas unit along each axis: if the 100-unit step lands 250 pixels to the right,
    // u is (2.5, 0).
    const Vec2 u = (Vec2(ex) - Vec2(o)) / kStep, v = (Vec2(ey) - Vec2(o)) / kStep;
    out = Mat4(1);
    out[0] = Vec4(u.x, u.y, 0, 0);
    out[1] = Vec4(v.x, v.y, 0, 0);
    // Depth has no projected axis of its own, so it takes the geometric mean of the in-plane
    // scales, the square root of a unit square's pixel area.
    out[2] = Vec4(0, 0, std::sqrt(std::fabs(u.x * v.y - u.y * v.x)), 0);
    out[3] = Vec4(o.x, o.y, 0, 1);
    return std::isfinite(u.x) && std::isfinite(u.y) && std::isfinite(v.x) && std::isfinite(v.y);
}
} // namespace

RectTransform* RectTransform::parent_rect() const {
    Transform* p = transform().parent();
    return p ? p->game_object().get_component<RectTransform>() : nullptr;
}

// Keeps overwriting the match on the way up, so the outermost canvas wins, not the nearest.
Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->game_object().get_component<Canvas>()) found = c;
    return found;
}

Rect RectTransform::parent_local_rect() const {
    if (const RectTransform* p = parent_rect()) return p->rect();
    return {};
}

// The anchors take a share of the parent and size_delta adds to it: in a parent 800 wide, anchors
// 0.25 and 0.75 with size_delta 20 give 420. A screen root ignores both.
Vec2 RectTransform::size() const {
    if (const Canvas* c = root_canvas_on(game_object())) return c->size();
    const Rect pr = parent_local_rect();
    return pr.size() * (anchor_max - anchor_min) + size_delta;
}

// Inverts size() for the parent's present size: asking for 420 in the example there stores 20.
// With spread anchors the result still changes when the parent is resized.
void RectTransform::set_size(const Vec2& s) {
    const Rect pr = parent_local_rect();
    size_delta = s - pr.size() * (anchor_max - anchor_min);
}

Rect RectTransform::rect() const {
    const Vec2 s = size();
    // A screen root is centred whatever its pivot, to agree with local_to_screen, which puts its
    // origin at mid-screen.
    const Vec2 p = root_canvas_on(game_object()) ? Vec2(0.5f) : pivot;
    return {-p.x * s.x, -p.y * s.y, s.x, s.y};
}

namespace {
// The point anchored_position is measured from. With a parent spanning -400 to 400 and anchors
// 0.25 and 0.75, the anchors sit at -200 and 200; pivot 0 picks -200, pivot 0.5 picks 0.
Vec2 anchor_reference(const RectTransform& r, const Rect& parent) {
    const Vec2 lo = parent.min() + r.anchor_min * parent.size();
    const Vec2 hi = parent.min() + r.anchor_max * parent.size();
    return lo + (hi - lo) * r.pivot;
}
} // namespace

Vec3 RectTransform::local_position() const {
    const Vec2 p = anchor_reference(*this, parent_local_rect()) + anchored_position;
    return {p.x, p.y, transform().local_position().z};
}

void RectTransform::set_local_position(const Vec3& p) {
    anchored_position = Vec2(p.x, p.y) - anchor_reference(*this, parent_local_rect());
}

int RectTransform::sibling_index() const { return transform().sibling_index(); }
void RectTransform::set_sibling_index(int index) { transform().set_sibling_index(index); }
void RectTransform::set_as_last_sibling() {
    if (const Transform* p = transform().parent()) transform().set_sibling_index(p->child_count());
}
void RectTransform::set_as_first_sibling() { transform().set_sibling_index(0); }

bool RectTransform::local_to_screen(Mat4& out) const {
    // One canvas look-up for both kinds of root (this runs for every widget every frame).
    const Canvas* root = game_object().get_component<Canvas>();
    if (root && !root->is_root()) root = nullptr;
    if (root && root->world_space()) return world_canvas_to_screen(*root, out);
    if (const Canvas* c = root) {
        const Vec2 screen = ui_screen_size();
        const float s = c->scale_factor();
        out = glm::scale(glm::translate(Mat4(1), Vec3(screen.x / 2, screen.y / 2, 0)), Vec3(s, s, s));
        return true;
    }
    const RectTransform* parent = parent_rect();
    Mat4 above;
    if (!parent || !parent->local_to_screen(above)) return false;
    local_to_screen_under(above, out);
    return true;
}

void RectTransform::local_to_screen_under(const Mat4& parent_to_screen, Mat4& out) const {
    const Transform& t = transform();
    out = glm::translate(parent_to_screen, local_position()) * glm::mat4_cast(t.local_rotation());
    out = glm::scale(out, t.local_scale());
}

bool RectTransform::screen_to_local(const Vec2& screen_point, Vec2& local) const {
    Mat4 m;
    if (!local_to_screen(m)) return false;
    // The screen point is a ray straight into the screen, so meeting it with the
    // rectangle's plane only needs the plane's x and y axes as seen on the screen.
    const Vec2 o(m[3].x, m[3].y), u(m[0].x, m[0].y), v(m[1].x, m[1].y);
    const float det = u.x * v.y - u.y * v.x;
    // The share of the rectangle's area that faces the screen: 0 when squashed or edge-on.
    const float area = glm::length(Vec3(m[0])) * glm::length(Vec3(m[1]));
    // Measured against the area, not a fixed number, so an evenly tiny widget still maps while a
    // squashed one fails.
    if (!std::isfinite(det) || area <= 0 || std::fabs(det) < 1e-4f * area) return false;
    const Vec2 d = screen_point - o;
    // Solves d = x * u + y * v by Cramer's rule. With u (2, 0), v (0, 2) and d (40, 20), det is 4
    // and the local point is (20, 10).
    local = {(d.x * v.y - d.y * v.x) / det, (u.x * d.y - u.y * d.x) / det};
    return std::isfinite(local.x) && std::isfinite(local.y);
}

// Testing in local space hits a rotated rectangle by its true shape, not its screen bounds. Edges
// count as inside, so touching neighbours both contain their shared edge.
bool RectTransform::contains_screen_point(const Vec2& screen_point) const {
    Vec2 local;
    if (!screen_to_local(screen_point, local)) return false;
    const Rect r = rect();
    return local.x >= r.x && local.y >= r.y && local.x <= r.x + r.width && local.y <= r.y + r.height;
}

bool RectTransform::screen_center(Vec2& out) const {
    Mat4 m;
    if (!local_to_screen(m)) return false;
    const Vec2 c = rect().center();
    const Vec4 p = m * Vec4(c.x, c.y, 0, 1);
    out = {p.x, p.y};
    return true;
}

Rect RectTransform::screen_rect() const {
    Mat4 m;
    if (!local_to_screen(m)) return {};
    const Rect r = rect();
    Vec2 lo(1e30f), hi(-1e30f);
    // Rotation can make any corner the extreme, so all four are mapped: a square of side 100
    // turned 45 degrees needs bounds about 141 wide.
    for (Vec2 c : {r.min(), r.max(), Vec2(r.x, r.y + r.height), Vec2(r.x + r.width, r.y)}) {
        const Vec4 p = m * Vec4(c.x, c.y, 0, 1);
        lo = glm::min(lo, Vec2(p.x, p.y));
        hi = glm::max(hi, Vec2(p.x, p.y));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

} // namespace zk

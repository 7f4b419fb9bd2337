/*
 * Turns collider components into Bullet shapes and places them in the world. Enabling a collider
 * hands it to the PhysicsWorld, and make_shape then builds a shape with the object's scale already
 * worked in, while shape_pose and shape_world_transform say where that shape sits. The Bullet
 * objects live in a ColliderState created on first need. Mesh and terrain shapes point into
 * buffers held by that state, so the buffers must outlive the shape. Volumes are kept positive for
 * sharing out mass.
 */
#include "engine/physics/collider.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/internal.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/terrain.hpp"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <atomic>

namespace zk {

ZK_REFLECT_NAMED(Collider, Component, "Collider") {
    t.field("isTrigger", &Collider::is_trigger)
        .field("center", &Collider::center)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness);
}
ZK_REFLECT_NAMED(BoxCollider, Collider, "BoxCollider") { t.field("size", &BoxCollider::size); }
ZK_REFLECT_NAMED(SphereCollider, Collider, "SphereCollider") { t.field("radius", &SphereCollider::radius); }
ZK_REFLECT_NAMED(CapsuleCollider, Collider, "CapsuleCollider") {
    t.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}
ZK_REFLECT_NAMED(MeshCollider, Collider, "MeshCollider") {
    t.field("mesh", &MeshCollider::mesh)
        .field("vertices", &MeshCollider::vertices)
        .field("triangles", &MeshCollider::triangles)
        .field("convex", &MeshCollider::convex);
}
ZK_REFLECT_NAMED(TerrainCollider, Collider, "TerrainCollider") {
    t.field("size", &TerrainCollider::size)
        .field("resolution", &TerrainCollider::resolution)
        .field("heights", &TerrainCollider::heights);
}

namespace {
// Atomic, so that colliders created on different threads still get distinct serials.
std::atomic<uint64_t> g_next_serial{1};
constexpr float kMinVolume = 1e-6f;

float max_abs(const Vec3& s) { return std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}); }
} // namespace

namespace internal {

// The shape goes first because a triangle mesh shape refers to `mesh` and a heightfield shape
// reads `height_data` in place. Nulling the pointers makes a repeated call harmless.
void ColliderState::free_shape() {
    delete shape;
    shape = nullptr;
    delete mesh;
    mesh = nullptr;
    height_data.clear();
}

// The collision object points at the shape, so it is deleted before the shape is.
ColliderState::~ColliderState() {
    delete object;
    free_shape();
}

// Tries three sources in order: the collider's own collision object, then its part of a body's
// compound (body transform times child transform), then the pose computed from the component. The
// last one serves colliders that have no Bullet object yet.
btTransform shape_world_transform(const Collider& c) {
    const ColliderState* s = c.state();
    if (s && s->object) return s->object->getWorldTransform();
    if (s && s->body && s->child_index >= 0) {
        const BodyState* b = s->body->state();
        if (b && b->body && b->compound && s->child_index < b->compound->getNumChildShapes())
            return b->body->getWorldTransform() * b->compound->getChildTransform(s->child_index);
    }
    Vec3 p;
    Quat q;
    c.shape_pose(p, q);
    return bt(p, q);
}

} // namespace internal

Collider::Collider() : serial_(g_next_serial++) {}
// The copy takes the settings but gets a fresh serial, and its state starts empty, so two
// colliders never share Bullet objects.
Collider::Collider(const Collider& other)
    : Component(other), is_trigger(other.is_trigger), center(other.center), friction(other.friction),
      bounciness(other.bounciness), serial_(g_next_serial++) {}
Collider::~Collider() = default;

// The deleter is supplied here, where ColliderState is a complete type; the header only declares
// it.
internal::ColliderState& Collider::ensure_state() {
    if (!state_) state_.reset(new internal::ColliderState, [](internal::ColliderState* s) { delete s; });
    return *state_.get();
}

// Once registered, the answer is the body recorded in the state, even if the hierarchy has changed
// since. Before that, the walk starts at the collider's own object and stops at the first enabled
// body; a shape that cannot move gets null there instead of that body.
Rigidbody* Collider::attached_rigidbody() const {
    if (state_ && state_->registered) return state_->body;
    // Not in a world yet: the nearest enabled body above.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (Rigidbody* rb : t->game_object().get_components<Rigidbody>())
            if (rb->enabled()) return can_move() ? rb : nullptr;
    return nullptr;
}

int Collider::layer() const { return game_object().layer; }

void Collider::shape_pose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    rotation = t.rotation();
    // A built shape keeps the offset it was built with, so editing `center` afterwards does not
    // shift the pose away from the shape. transform_point applies the object's scale to the
    // offset.
    const Vec3 off = state_ && state_->shape ? state_->offset : shape_offset();
    position = off == Vec3(0) ? t.position() : t.transform_point(off);
}

Bounds Collider::bounds() const {
    btVector3 lo, hi;
    const btTransform tr = internal::shape_world_transform(*this);
    if (state_ && state_->shape) {
        state_->shape->getAabb(tr, lo, hi);
    } else {
        // Without a built shape, a temporary one is made just to measure it and is freed on
        // return.
        std::unique_ptr<btCollisionShape> s(make_shape(transform().lossy_scale()));
        if (!s) return {transform().position(), Vec3(0)};
        s->getAabb(tr, lo, hi);
    }
    const Vec3 a = internal::zk(lo), b = internal::zk(hi);
    // Bounds holds a centre and half extents: corners at 1 and 5 on an axis give centre 3 and
    // extent 2.
    return {(a + b) * 0.5f, (b - a) * 0.5f};
}

void Collider::on_enable() {
    if (Engine* e = engine()) e->subsystem<PhysicsWorld>().add(*this);
}

void Collider::on_disable() {
    // Looks the world up with find_subsystem and accepts null, so disabling also works when there
    // is no physics world to leave.
    if (Engine* e = engine())
        if (auto* w = e->find_subsystem<PhysicsWorld>()) w->remove(*this);
}

// --- Box

btCollisionShape* BoxCollider::make_shape(const Vec3& scale) const {
    // Bullet takes half extents. The absolute value handles mirrored scales, and the floor keeps a
    // flat box from having zero thickness.
    const Vec3 h = glm::max(glm::abs(size * scale) * 0.5f, Vec3(1e-4f));
    // With a smallest half extent of 0.05 the margin below becomes 0.01; from 0.2 upwards it stays
    // at 0.04.
    auto* s = new btBoxShape(internal::bt(h));
    // Keep the rounding margin inside small boxes.
    s->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
    return s;
}

float BoxCollider::volume(const Vec3& scale) const {
    const Vec3 d = glm::abs(size * scale);
    return std::max(kMinVolume, d.x * d.y * d.z);
}

// --- Sphere

btCollisionShape* SphereCollider::make_shape(const Vec3& scale) const {
    // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 under scale (1, 2,
    // 3) becomes 1.5.
    return new btSphereShape(std::max(1e-4f, radius * max_abs(scale)));
}

float SphereCollider::volume(const Vec3& scale) const {
    const float r = radius * max_abs(scale);
    return std::max(kMinVolume, 4.0f / 3.0f * kPi * r * r * r);
}

// --- Capsule

namespace {
// Gives the scaled radius and the length of the straight part between the caps. With radius 0.5,
// height 2, direction 1 and scale (1, 2, 3), `across` is 3, so r is 1.5 and cyl is 2 * 2 - 3 = 1.
// When the caps use up the whole height, cyl is 0 and the capsule becomes a sphere.
void capsule_dims(const CapsuleCollider& c, const Vec3& scale, float& r, float& cyl) {
    const int axis = clamp(c.direction, 0, 2);
    const float along = std::abs(scale[axis]);
    const float across = axis == 0   ? std::max(std::abs(scale.y), std::abs(scale.z))
                         : axis == 1 ? std::max(std::abs(scale.x), std::abs(scale.z))
                                     : std::max(std::abs(scale.x), std::abs(scale.y));
    r = std::max(1e-4f, c.radius * across);
    cyl = std::max(0.0f, c.height * along - 2 * r);
}
} // namespace

btCollisionShape* CapsuleCollider::make_shape(const Vec3& scale) const {
    float r, cyl;
    capsule_dims(*this, scale, r, cyl);
    // Clamped the same way as in capsule_dims, so the shape's axis matches the axis its dimensions
    // were measured on. Bullet's capsule height excludes the caps, which is why `cyl` is passed.
    switch (clamp(direction, 0, 2)) {
    case 0: return new btCapsuleShapeX(r, cyl);
    case 2: return new btCapsuleShapeZ(r, cyl);
    default: return new btCapsuleShape(r, cyl);
    }
}

float CapsuleCollider::volume(const Vec3& scale) const {
    float r, cyl;
    capsule_dims(*this, scale, r, cyl);
    // Cylinder plus the two caps as one sphere: r 0.5 and cyl 1 give about 0.785 + 0.524 = 1.309.
    return std::max(kMinVolume, kPi * r * r * cyl + 4.0f / 3.0f * kPi * r * r * r);
}

// --- Mesh

void MeshCollider::local_mesh(std::vector<Vec3>& verts, std::vector<int>& indices) const {
    verts.clear();
    indices.clear();
    // Own vertices win over the other sources even when `triangles` is empty; the caller then gets
    // points without indices.
    if (!vertices.empty()) {
        verts = vertices;
        // Leftover indices that do not fill a triangle are ignored, and a triangle with an index
        // out of range is dropped whole.
        for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
            const int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
            const int n = static_cast<int>(verts.size());
            if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
            indices.insert(indices.end(), {a, b, c});
        }
        return;
    }
    std::shared_ptr<const Mesh> m;
    // A name that matches no primitive leaves the result empty; the MeshFilter is consulted only
    // when no name is set.
    if (!mesh.empty()) {
        PrimitiveType type;
        if (primitive_from_name(mesh, type)) m = primitive_mesh(type);
    } else if (auto* f = game_object().get_component<MeshFilter>()) {
        m = f->shared_mesh();
    }
    if (!m) return;
    verts.reserve(m->vertices.size());
    for (const Vertex& v : m->vertices) verts.push_back(v.position);
    for (uint32_t i : m->indices) indices.push_back(static_cast<int>(i));
}

btCollisionShape* MeshCollider::make_shape(const Vec3& scale) const {
    std::vector<Vec3> v;
    std::vector<int> idx;
    local_mesh(v, idx);
    if (v.empty()) {
        log_warning("MeshCollider on '" + game_object().path() + "' has no triangles");
        return new btEmptyShape();
    }
    // Bullet's BVH triangle mesh is meant for static geometry, so a collider on a body gets a
    // hull. Points without a single triangle also end up here.
    const bool hull = convex || attached_rigidbody() || idx.size() < 3;
    if (hull) {
        auto* s = new btConvexHullShape();
        // Passing false puts off the bounding box update, which then runs once after the last
        // point instead of at each one.
        for (const Vec3& p : v) s->addPoint(internal::bt(p * scale), false);
        s->recalcLocalAabb();
        return s;
    }
    auto& st = const_cast<MeshCollider*>(this)->ensure_state();
    // The new shape keeps a pointer to this triangle mesh, so the state owns it until free_shape.
    delete st.mesh;
    st.mesh = new btTriangleMesh();
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        st.mesh->addTriangle(internal::bt(v[idx[i]] * scale), internal::bt(v[idx[i + 1]] * scale),
                             internal::bt(v[idx[i + 2]] * scale), false);
    return new btBvhTriangleMeshShape(st.mesh, true);
}

// Uses the volume of the scaled bounding box, not that of the triangles, so open meshes get a
// usable value too.
float MeshCollider::volume(const Vec3& scale) const {
    std::vector<Vec3> v;
    std::vector<int> idx;
    local_mesh(v, idx);
    if (v.empty()) return kMinVolume;
    Vec3 lo(v[0]), hi(v[0]);
    for (const Vec3& p : v) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const Vec3 d = glm::abs((hi - lo) * scale);
    return std::max(kMinVolume, d.x * d.y * d.z);
}

// --- Terrain

Heightfield TerrainCollider::heightfield() const {
    Heightfield h;
    // Own heights take precedence over a Terrain on the object. With neither, the grid stays empty
    // and make_shape warns and returns an empty shape.
    if (!heights.empty()) {
        h.size = size;
        h.resolution = resolution;
        h.heights = heights;
        return h;
    }
    if (auto* t = game_object().get_component<Terrain>()) {
        h.size = t->size;
        h.resolution = t->resolution;
        h.heights.resize(static_cast<size_t>(t->resolution) * t->resolution);
        for (int z = 0; z < t->resolution; ++z)
            for (int x = 0; x < t->resolution; ++x)
                h.heights[static_cast<size_t>(z) * t->resolution + x] = t->height_sample(x, z);
    }
    return h;
}

namespace {
// Lowest and highest point in local units: heights 0.2 to 0.6 with size.y 10 give 2 and 6. A flat
// grid gets a thin range so its box is not degenerate. make_shape and shape_offset must both use
// this range, or the surface would sit at the wrong height.
void height_range(const Heightfield& h, float& lo, float& hi) {
    lo = 0;
    hi = 0;
    if (h.heights.empty()) return;
    auto [a, b] = std::minmax_element(h.heights.begin(), h.heights.end());
    lo = *a * h.size.y;
    hi = *b * h.size.y;
    if (hi - lo < 1e-3f) hi = lo + 1e-3f;
}
} // namespace

btCollisionShape* TerrainCollider::make_shape(const Vec3& scale) const {
    const Heightfield h = heightfield();
    if (!h.valid()) {
        log_warning("TerrainCollider on '" + game_object().path() + "': " + std::to_string(h.heights.size()) +
                    " heights do not make a " + std::to_string(h.resolution) + "x" +
                    std::to_string(h.resolution) + " grid");
        return new btEmptyShape();
    }
    auto& st = const_cast<TerrainCollider*>(this)->ensure_state();
    // Bullet reads the samples through the pointer without copying them, so they are stored in the
    // state.
    st.height_data.resize(h.heights.size());
    for (size_t i = 0; i < h.heights.size(); ++i) st.height_data[i] = h.heights[i] * h.size.y;
    float lo, hi;
    height_range(h, lo, hi);
    auto* s = new btHeightfieldTerrainShape(h.resolution, h.resolution, st.height_data.data(), lo, hi, 1, false);
    const Vec2 sp = h.spacing();
    // Bullet puts samples one unit apart, so x and z are scaled by the spacing. The heights
    // already include size.y and need only the object's scale.
    s->setLocalScaling(btVector3(sp.x * scale.x, scale.y, sp.y * scale.z));
    s->buildAccelerator();
    return s;
}

Vec3 TerrainCollider::shape_offset() const {
    // The library centres a heightfield on its bounds; ours starts at the origin.
    const Heightfield h = heightfield();
    float lo, hi;
    height_range(h, lo, hi);
    // For size (100, 10, 100) and heights from 2 to 6 this is (50, 4, 50), before the object's
    // scale.
    return {h.size.x * 0.5f, (lo + hi) * 0.5f, h.size.z * 0.5f};
}

// Terrain never joins a moving body, so its share of a mass does not matter.
float TerrainCollider::volume(const Vec3&) const { return kMinVolume; }

} // namespace zk

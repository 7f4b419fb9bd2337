// The physics world's static shapes as navigation input: every static, solid
// collider of the running scene (boxes, spheres, capsules, meshes, terrain), in
// world space with its layer's area left walkable (the slope limit decides).

#include "engine/core/engine.hpp"
#include "engine/nav/nav_geometry.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/mesh.hpp"

namespace zk {

namespace {

void add_collider(const Collider& c, NavGeometry& out) {
    const Transform& t = c.transform();
    const Vec3 scale = t.lossy_scale();
    const Quat q = t.rotation();
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        out.add_box(t.transform_point(box->center), glm::abs(box->size * scale) * 0.5f, q);
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        // The sphere's bounding box: agents walk around it, and stand on top only
        // when it is large enough for the slope limit to allow it.
        const float r = sphere->radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        out.add_box(t.transform_point(sphere->center), Vec3(r), q);
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        const Bounds b = cap->bounds();
        out.add_box(b.center, b.extents);
    } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        std::vector<Vec3> v;
        std::vector<int> idx;
        mesh->local_mesh(v, idx);
        if (!idx.empty()) out.add_mesh(v, idx, t.position(), q, scale);
    } else if (auto* terrain = dynamic_cast<const TerrainCollider*>(&c)) {
        const Heightfield h = terrain->heightfield();
        std::vector<Vec3> v;
        std::vector<int> idx;
        h.triangles(v, idx); // the same split the collider uses
        if (!idx.empty()) out.add_mesh(v, idx, t.position(), q, scale);
    }
}

void collect(Engine& engine, NavGeometry& out) {
    PhysicsWorld* world = engine.find_subsystem<PhysicsWorld>();
    if (!world) return;
    world->sync_transforms();
    for (const Collider* c : world->colliders()) {
        if (c->is_trigger || c->attached_rigidbody()) continue;
        add_collider(*c, out);
    }
}

[[maybe_unused]] const int g_nav_source = register_nav_geometry_source(collect);

} // namespace

} // namespace zk

#pragma once
// Colliders: the shapes of the physics world. A collider belongs to the nearest
// enabled Rigidbody on its object or above it (their shapes together form that
// body's shape); a collider without one is static. A trigger collider reports
// overlaps (trigger enter/stay/exit) and never pushes anything.
//
// The shape is built when the collider is enabled: changing its size fields, its
// trigger flag or its parent body later takes effect after disabling and enabling it
// (or its object). Moves and layer changes are followed at every step.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/heightfield.hpp"
#include "engine/physics/physics_types.hpp"

#include <cstdint>
#include <string>
#include <vector>

class btCollisionShape;

namespace zk {

class PhysicsWorld;
class Rigidbody;
namespace internal {
struct ColliderState;
}

class Collider : public Component {
public:
    /// Reports overlaps instead of colliding.
    bool is_trigger = false;
    /// Offset of the shape in the object's local space (primitives only).
    Vec3 center{0};
    /// Surface friction (the two touching surfaces' values multiply).
    float friction = 0.6f;
    /// Restitution, 0 (no bounce) .. 1.
    float bounciness = 0;

    Collider();
    Collider(const Collider& other);
    ~Collider() override;

    /// The body this collider belongs to, or null when it is static.
    Rigidbody* attached_rigidbody() const;
    /// World-space box around the shape.
    Bounds bounds() const;
    /// Order of creation, used to break ties in query results.
    uint64_t serial() const { return serial_; }
    /// Collision layer: its object's layer.
    int layer() const;

    void on_enable() override;
    void on_disable() override;

    // --- used by the physics world
    /// A new library shape for the object's world scale, in the shape's own frame.
    virtual btCollisionShape* make_shape(const Vec3& scale) const = 0;
    /// Where the shape's own frame sits in the object's local space (before scale).
    virtual Vec3 shape_offset() const { return center; }
    /// Volume for mass distribution (world scale), at least a tiny positive value.
    virtual float volume(const Vec3& scale) const = 0;
    /// Whether this shape can be part of a moving body (terrain cannot).
    virtual bool can_move() const { return true; }
    /// The shape's world transform: the object's pose moved by the shape offset.
    void shape_pose(Vec3& position, Quat& rotation) const;
    internal::ColliderState* state() const { return state_.get(); }
    internal::ColliderState& ensure_state();

private:
    friend class PhysicsWorld;
    internal::Slot<internal::ColliderState> state_;
    uint64_t serial_;
};

class BoxCollider : public Collider {
public:
    /// Full size along the local axes.
    Vec3 size{1};
    btCollisionShape* make_shape(const Vec3& scale) const override;
    float volume(const Vec3& scale) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    btCollisionShape* make_shape(const Vec3& scale) const override;
    float volume(const Vec3& scale) const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    /// Full height including both caps.
    float height = 2;
    /// Axis of the capsule: 0 = x, 1 = y, 2 = z.
    int direction = 1;
    btCollisionShape* make_shape(const Vec3& scale) const override;
    float volume(const Vec3& scale) const override;
};

/// Triangles from a vertex/index list, or from a primitive mesh ("box", "cylinder",
/// "sphere", "capsule", "plane", "cone", the renderer's unit shapes), or, when both
/// are empty, from the MeshFilter on the same object. On a moving body (or with
/// `convex`) the convex hull of the vertices is used.
class MeshCollider : public Collider {
public:
    std::string mesh;
    std::vector<Vec3> vertices;
    /// Three vertex indices per triangle.
    std::vector<int> triangles;
    bool convex = false;
    btCollisionShape* make_shape(const Vec3& scale) const override;
    Vec3 shape_offset() const override { return Vec3(0); }
    float volume(const Vec3& scale) const override;
    /// The local triangles this collider uses (empty when it has none).
    void local_mesh(std::vector<Vec3>& verts, std::vector<int>& indices) const;
};

/// A heightfield (see heightfield.hpp) starting at the object's position. When
/// `heights` is empty it takes the grid of the renderer's Terrain on the same object.
class TerrainCollider : public Collider {
public:
    Vec3 size{100, 10, 100};
    int resolution = 0;
    std::vector<float> heights;

    /// The grid in use (its own fields, or the Terrain's).
    Heightfield heightfield() const;
    btCollisionShape* make_shape(const Vec3& scale) const override;
    Vec3 shape_offset() const override;
    float volume(const Vec3& scale) const override;
    bool can_move() const override { return false; }
};

} // namespace zk

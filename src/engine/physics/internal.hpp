#pragma once
// Library state behind the physics components (Bullet objects), shared by the
// physics module's sources only.

#include "engine/math/math.hpp"

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace zk {
class Collider;
class PhysicsWorld;
class Rigidbody;
} // namespace zk

namespace zk::internal {

inline btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform bt(const Vec3& p, const Quat& q) { return btTransform(bt(q), bt(p)); }
inline Vec3 zk(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat zk(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

/// What a Bullet collision object stands for (its user index).
enum ObjectKind : int { kNone = 0, kBodyObject = 1, kColliderObject = 2 };

struct ColliderState {
    PhysicsWorld* world = nullptr;
    bool registered = false;
    btCollisionShape* shape = nullptr;
    btTriangleMesh* mesh = nullptr;
    std::vector<float> height_data;
    Vec3 built_scale{0};
    /// The shape's offset in the object's frame, as built.
    Vec3 offset{0};
    /// Own collision object: static colliders and triggers.
    btCollisionObject* object = nullptr;
    /// The body it belongs to (null: static).
    Rigidbody* body = nullptr;
    /// Place in the body's compound shape (-1 when not a part of it).
    int child_index = -1;
    /// Pose of the shape relative to the body's object, as last built.
    Vec3 rel_pos{0};
    Quat rel_rot{1, 0, 0, 0};
    /// Object pose last given to the own collision object.
    Vec3 last_pos{0};
    Quat last_rot{1, 0, 0, 0};

    void free_shape();
    ~ColliderState();
};

struct BodyState {
    PhysicsWorld* world = nullptr;
    btRigidBody* body = nullptr;
    btCompoundShape* compound = nullptr;
    btEmptyShape* empty = nullptr;
    /// Compound parts in child order.
    std::vector<Collider*> children;
    /// Each part's box in the body's frame (the compound's), a little larger than the
    /// part: a ray that misses it cannot hit the part.
    std::vector<btVector3> child_lo, child_hi;
    /// Parts on other objects than the body's own (their relative pose is watched).
    bool has_moving_children = false;
    bool in_world = false;
    bool dirty = true;
    /// Centre of mass in the object's frame, and the diagonal inertia about it.
    Vec3 com{0};
    Vec3 inertia{1};
    /// Object pose after the last sync.
    Vec3 last_pos{0};
    Quat last_rot{1, 0, 0, 0};
    /// Velocities Bullet holds as far as the component knows.
    Vec3 synced_v{0}, synced_w{0};
    /// Velocities going into the last step (for contact relative velocity).
    Vec3 pre_v{0}, pre_w{0};
    // Settings the library objects were built with.
    float applied_mass = -1;
    bool applied_kinematic = false;
    bool applied_freeze = false;
    bool applied_auto_com = true;
    bool applied_continuous = true;
    Vec3 applied_com{0};
    /// Velocities the wheels' grip works against this step (before any grip).
    Vec3 wheel_v{0}, wheel_w{0};
    int wheel_count = 0;
    int grounded = 0;

    ~BodyState();
};

/// World transform of a collider's shape as the library sees it.
btTransform shape_world_transform(const Collider& c);

} // namespace zk::internal

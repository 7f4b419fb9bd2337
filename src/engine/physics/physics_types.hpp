#pragma once
// Plain records of the physics module: force modes, contacts, ray hits, bounds.

#include "engine/math/math.hpp"

#include <cstdint>
#include <vector>

namespace zk {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

/// How add_force / add_torque interpret their vector.
enum class ForceMode {
    Force = 0,          ///< newtons (or N m), spread over the fixed step; depends on mass
    Impulse = 1,        ///< N s, applied at once; depends on mass
    VelocityChange = 2, ///< m/s (or rad/s), applied at once; ignores mass
    Acceleration = 5,   ///< m/s^2 (or rad/s^2) over the fixed step; ignores mass
};

/// Whether a query reports trigger colliders.
enum class QueryTriggers {
    UseGlobal = 0, ///< PhysicsWorld::queries_hit_triggers decides (true by default)
    Ignore = 1,
    Collide = 2,
};

/// All 32 layers.
inline constexpr uint32_t kAllLayers = 0xffffffffu;

/// An axis-aligned box in world space.
struct Bounds {
    Vec3 center{0};
    Vec3 extents{0}; ///< half the size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool contains(const Vec3& p) const {
        const Vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    /// Squared distance from `p` to the box (0 inside).
    float sqr_distance(const Vec3& p) const {
        const Vec3 d = glm::max(glm::abs(p - center) - extents, Vec3(0));
        return glm::dot(d, d);
    }
};

/// One point of a contact: where, and the surface normal pointing toward the
/// receiver of the event (out of the other collider).
struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0};
    /// Negative when the shapes overlap.
    float separation = 0;
    Collider* this_collider = nullptr;
    Collider* other_collider = nullptr;
};

/// What a collision callback receives, seen from the receiver. The pointers are valid
/// during the callback only; keep Ref<> handles to remember anything.
struct Collision {
    /// The collider we touched.
    Collider* collider = nullptr;
    /// The object of that collider.
    GameObject* game_object = nullptr;
    /// The body that collider belongs to (null when it is static).
    Rigidbody* rigidbody = nullptr;
    /// The object carrying that body, or the collider's own object when it is static.
    GameObject* body_object = nullptr;
    /// Our own collider in this contact.
    Collider* this_collider = nullptr;
    /// Velocity of the other side relative to ours at the first contact point
    /// (other minus ours), m/s.
    Vec3 relative_velocity{0};
    /// The contact points (empty on exit).
    std::vector<ContactPoint> contacts;

    /// Transform of the body we touched, or of the collider when it is static.
    Transform* transform() const;
};

/// The first (or each) thing a ray met.
struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    /// The body of the collider, or null when the collider is static.
    Rigidbody* rigidbody = nullptr;
    /// The collider's own object.
    GameObject* game_object() const;
    /// The object carrying the body, or the collider's object when there is none.
    GameObject* body_object() const;
    Transform* transform() const;
};

} // namespace zk

namespace zk::internal {

/// Library state held by a component: created and freed by the physics module, never
/// copied (a copied component starts without it and builds its own when enabled).
template <class T> class Slot {
public:
    Slot() = default;
    Slot(const Slot&) {}
    Slot& operator=(const Slot&) { return *this; }
    ~Slot() { reset(); }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    void reset(T* p = nullptr, void (*del)(T*) = nullptr) {
        if (ptr_ && del_) del_(ptr_);
        ptr_ = p;
        del_ = del;
    }

private:
    T* ptr_ = nullptr;
    void (*del_)(T*) = nullptr;
};

} // namespace zk::internal

#pragma once
// The physics world of the running scene (a Bullet dynamics world): bodies,
// colliders and wheels register themselves here when enabled. Each fixed step it
// pushes moved transforms to the world, runs the wheels, applies gathered forces,
// steps the simulation, writes poses back, then delivers collision and trigger
// enter/stay/exit to every component of the objects involved.
//
// Get it with engine.subsystem<PhysicsWorld>() or zk::physics().
//
// Collision filtering: two colliders never touch when their layers are ignored in
// the layer matrix (run-wide, set with ignore_layer_collision), when the pair is
// ignored with ignore_collision, or when they belong to the same body. Two static
// colliders never interact, and a static or kinematic pair only reports triggers.
//
// Events are per pair of colliders and go to the collider's own object and to the
// object of its body (when that is another object). A pair ends with an exit when
// the two stop touching or when one of them leaves the world (disabled, hidden);
// when one of them was destroyed the other hears nothing more of it.

#include "engine/core/engine.hpp"
#include "engine/physics/physics_types.hpp"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

class btDiscreteDynamicsWorld;

namespace zk {

class Collider;
class Rigidbody;
class WheelCollider;
namespace internal {
struct WorldState;
}

class PhysicsWorld : public Subsystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    void fixed_step(Engine& engine) override;
    /// Reads settings.physics.gravity ([x, y, z]) when present.
    void scene_loaded(Engine& engine, const nlohmann::json& settings) override;

    Vec3 gravity() const { return gravity_; }
    void set_gravity(const Vec3& g) { gravity_ = g; }

    // --- filtering
    /// Whether queries report triggers when they are asked to use the global setting.
    static bool queries_hit_triggers;
    /// Layers `a` and `b` (0..31) stop (or start again) colliding, run-wide.
    static void ignore_layer_collision(int a, int b, bool ignore = true);
    static bool get_ignore_layer_collision(int a, int b);
    /// Every layer collides with every layer again.
    static void reset_layer_collisions();
    /// Whether colliders on these layers may touch.
    static bool layers_collide(int a, int b);
    /// Two colliders stop (or start again) touching each other, until either leaves
    /// the world (is disabled or destroyed).
    void ignore_collision(const Collider& a, const Collider& b, bool ignore = true);
    bool get_ignore_collision(const Collider& a, const Collider& b) const;
    /// The full test: layers, ignored pairs, same body.
    bool may_touch(const Collider& a, const Collider& b) const;

    // --- queries (they see colliders added or removed since the last step, and
    //     the poses of the last step)
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    /// The nearest hit along the ray (direction need not be unit length).
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit = nullptr,
                 float max_distance = kInfinity, uint32_t layer_mask = kAllLayers,
                 QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// Every collider the ray meets (its nearest hit each), nearest first.
    std::vector<RaycastHit> raycast_all(const Vec3& origin, const Vec3& direction,
                                        float max_distance = kInfinity, uint32_t layer_mask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// Colliders whose shape lies (partly) within the sphere, ordered by the distance
    /// from `center` to the nearest point of each shape (0 inside), ties by creation
    /// order.
    std::vector<Collider*> overlap_sphere(const Vec3& center, float radius, uint32_t layer_mask = kAllLayers,
                                          QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// The same into `out` (cleared first); returns the count.
    size_t overlap_sphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                          uint32_t layer_mask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
    /// A ray for wheels: ignores triggers and the colliders of `ignore_body`, honours
    /// the layer matrix for `layer`.
    bool wheel_raycast(const Vec3& origin, const Vec3& direction, float length, const Rigidbody* ignore_body,
                       int layer, RaycastHit& hit);

    /// Applies transform moves and collider changes now instead of at the next step.
    void sync_transforms();
    /// Number of fixed steps simulated.
    uint64_t step_count() const { return steps_; }
    btDiscreteDynamicsWorld& bullet();

    // --- used by the components
    void add(Rigidbody& body);
    void remove(Rigidbody& body);
    void add(Collider& collider);
    void remove(Collider& collider);
    void add(WheelCollider& wheel);
    void remove(WheelCollider& wheel);
    /// A body's settings changed in a way that needs a rebuild (mass, shape, centre).
    void mark_dirty(Rigidbody& body);
    const std::vector<Collider*>& colliders() const { return colliders_; }
    Engine& engine() { return engine_; }

private:
    /// A ray's length: `max_distance`, or for an unlimited ray as far as the world reaches.
    float ray_length(const Vec3& origin, float max_distance) const;
    friend struct internal::WorldState;
    void sync_structure();
    void associate(Collider& c);
    void rebuild(Rigidbody& body);
    void build_standalone(Collider& c);
    void drop_standalone(Collider& c);
    void detach_from_body(Collider& c);
    void add_body_to_world(Rigidbody& body);
    void remove_body_from_world(Rigidbody& body);
    void push_transforms();
    void pre_step(float dt);
    void run_wheels(float dt);
    void write_back();
    /// Sweeps every projectile body's move of this step (see Rigidbody::projectile).
    void sweep_projectiles(float dt);
    void gather_contacts();
    void deliver_events();
    /// Runs a ray through the world into a query callback (defined in the source).
    void trace(void* callback, const Vec3& origin, const Vec3& dir, float length);
    bool shape_overlaps_sphere(const Collider& c, const Vec3& center, float radius, float& distance) const;

    Engine& engine_;
    std::unique_ptr<internal::WorldState> w_;
    Vec3 gravity_{0, -9.81f, 0};
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<WheelCollider*> wheels_;
    std::vector<Rigidbody*> dirty_bodies_;
    std::vector<Collider*> dirty_colliders_;
    bool structure_dirty_ = false;
    std::unordered_set<uint64_t> ignored_pairs_;
    uint64_t steps_ = 0;

    struct PairKey {
        uint64_t a, b; // collider serials, a < b
        bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    };
    struct PairState {
        Ref<Collider> a, b;
        bool trigger = false;
        bool seen = false;
    };
    std::map<PairKey, PairState> pairs_;
    struct Event {
        enum Kind { Enter, Stay, Exit } kind;
        bool trigger;
        Ref<Collider> a, b;
        std::vector<ContactPoint> contacts; // from a's side
    };
    std::vector<Event> events_;
    /// What the projectiles met in this step's sweep.
    struct SweptContact {
        Ref<Collider> self, other;
        ContactPoint at;
        bool trigger = false;
    };
    std::vector<SweptContact> swept_;
    static uint32_t layer_masks_[32];
};

inline PhysicsWorld& physics() { return Engine::current().subsystem<PhysicsWorld>(); }

} // namespace zk

/*
 * Keeps a Bullet dynamics world in step with the engine's components and answers ray and overlap
 * queries against it. Registration builds nothing at once: it fills the dirty lists, and
 * sync_structure later assigns colliders to bodies, then builds compound shapes and standalone
 * objects. A fixed step pushes transforms in, runs wheels, works out velocities, sweeps
 * projectiles, lets Bullet step once, writes poses back, and finally compares the touching pairs
 * with the last step's to produce enter, stay and exit events. Queries take candidates from the
 * broadphase into one shared scratch list and test the shapes themselves afterwards. Bullet places
 * a body at its centre of mass while components use the object's origin, so the two are converted
 * on the way in and out.
 */
#include "engine/physics/physics_world.hpp"

#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/internal.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace zk {

using internal::bt;
using internal::BodyState;
using internal::ColliderState;

// Physics.* statics readable in the harness.
ZK_STATIC("Physics.queriesHitTriggers", &PhysicsWorld::queries_hit_triggers);

// Static, so worlds share the setting. use_triggers reads it when a query is made with UseGlobal.
bool PhysicsWorld::queries_hit_triggers = true;
// One row per layer, with bit b of row a saying that a and b collide. The matrix is kept symmetric
// by ignore_layer_collision, so layers_collide can read either row.
uint32_t PhysicsWorld::layer_masks_[32] = {
    kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers,
    kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers,
    kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers,
    kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers, kAllLayers};

namespace {

// Contact points farther apart than this do not count as touching.
constexpr float kContactSlop = 0.01f;

// Relies on the user pointer that ensure_shape stores. Compound and empty shapes are given none
// here, so they yield null and callers treat them as unfiltered.
Collider* shape_collider(const btCollisionShape* s) {
    return s ? static_cast<Collider*>(s->getUserPointer()) : nullptr;
}

// A trigger that follows a body has its own collision object, yet it still resolves to that body.
// This lets the filters and queries treat a body and its triggers as one owner. A static collider
// gives null.
Rigidbody* object_body(const btCollisionObject* o) {
    if (!o) return nullptr;
    if (o->getUserIndex() == internal::kBodyObject) return static_cast<Rigidbody*>(o->getUserPointer());
    if (o->getUserIndex() == internal::kColliderObject) {
        auto* c = static_cast<Collider*>(o->getUserPointer());
        return c->state() ? c->state()->body : nullptr;
    }
    return nullptr;
}

// Gives null for a body's object, whose colliders are parts of its compound; collider_of picks the
// part there.
Collider* object_collider(const btCollisionObject* o) {
    return o && o->getUserIndex() == internal::kColliderObject ? static_cast<Collider*>(o->getUserPointer())
                                                                 : nullptr;
}

/// The collider of a hit on `o`: the object's own, or the compound part `index`.
Collider* collider_of(const btCollisionObject* o, int index) {
    if (!o) return nullptr;
    if (auto* c = object_collider(o)) return c;
    if (o->getUserIndex() != internal::kBodyObject) return nullptr;
    auto* rb = static_cast<Rigidbody*>(o->getUserPointer());
    const BodyState* s = rb->state();
    // Slots can be null after detach_from_body, so an index in range may still return null.
    if (!s || s->children.empty()) return nullptr;
    if (index >= 0 && index < static_cast<int>(s->children.size())) return s->children[index];
    // Bullet does not always supply a usable part index. With index -1 and a single part the
    // answer is clear and that part is returned; with three parts it is ambiguous and the hit is
    // dropped.
    return s->children.size() == 1 ? s->children[0] : nullptr;
}

// Static (no body) and kinematic count alike here, as neither is moved by the solver.
bool is_dynamic(const Rigidbody* rb) { return rb && !rb->is_kinematic; }

// Bullet's compound hooks pass bare shapes, so the colliders are recovered from them and judged by
// the same rule as whole objects. A shape without a collider or a world lets the pair through.
bool shapes_may_touch(const btCollisionShape* a, const btCollisionShape* b) {
    const Collider* ca = shape_collider(a);
    const Collider* cb = shape_collider(b);
    if (!ca || !cb || !ca->state() || !ca->state()->world) return true;
    return ca->state()->world->may_touch(*ca, *cb);
}

bool compound_child_pair(const btCollisionShape* a, const btCollisionShape* b) { return shapes_may_touch(a, b); }

/// Pairs the broadphase keeps: never parts of one body, never two static things,
/// and a pair without a moving body only when a trigger is involved.
struct BroadphaseFilter : btOverlapFilterCallback {
    // Bullet asks this when two boxes begin to overlap and then keeps the answer in its pair
    // cache. Layers and ignored pairs can change while the boxes still overlap, so they are left
    // to near_callback and the compound hooks, which run with the narrow phase.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (o0->getUserIndex() == internal::kNone || o1->getUserIndex() == internal::kNone) {
            // Objects someone else added (tools): the library's own rule.
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
        }
        Rigidbody* b0 = object_body(o0);
        Rigidbody* b1 = object_body(o1);
        // Covers a body against the triggers that follow it, which have separate objects but the
        // same owner.
        if (b0 && b0 == b1) return false;
        if (!is_dynamic(b0) && !is_dynamic(b1)) {
            const Collider* c0 = object_collider(o0);
            const Collider* c1 = object_collider(o1);
            const bool trigger = (c0 && c0->is_trigger) || (c1 && c1->is_trigger);
            // A kinematic body against a static trigger has one owner and a trigger, so it is
            // kept. A static trigger against a static collider has no owner at all and is dropped,
            // as are two kinematic bodies with solid parts.
            if (!trigger || (!b0 && !b1)) return false;
        }
        return true;
    }
};

// Runs for each cached pair in a step, before the narrow phase. It can judge a pair only when both
// objects stand for a single collider; a body's parts need the per-shape hooks.
void near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const Collider* c0 = object_collider(o0);
    const Collider* c1 = object_collider(o1);
    // Compound parts are filtered one by one in the compound callbacks.
    if (c0 && c1 && c0->state() && c0->state()->world && !c0->state()->world->may_touch(*c0, *c1)) {
        // A pair that was touching before it was ignored still holds contact points. Without
        // clearing them the solver would go on pushing the two apart and gather_contacts would go
        // on reporting them.
        if (pair.m_algorithm) {
            btManifoldArray manifolds;
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

float segment_point_distance(const btVector3& p, float half, int axis) {
    btVector3 q = p;
    q[axis] = std::clamp(p[axis], -half, half);
    return (p - q).length();
}

/// Nearest distance from a point to a triangle (Ericson's region test).
float point_triangle_distance(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    // The signs of these dot products tell which corner, edge or face region the point lies in.
    // The tests below run in a fixed order, and later ones rely on the earlier regions having been
    // ruled out.
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return (p - a).length();
    const btVector3 bp = p - b;
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return (p - b).length();
    const float vc = d1 * d4 - d3 * d2;
    // vc is the unscaled barycentric weight of corner c. When it is not positive and the
    // projection falls between a and b, the nearest point lies on that edge, at the fraction d1 /
    // (d1 - d3) from a.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return (p - (a + ab * (d1 / (d1 - d3)))).length();
    const btVector3 cp = p - c;
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return (p - c).length();
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return (p - (a + ac * (d2 / (d2 - d6)))).length();
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).length();
    // The projection lies inside the triangle. For a = (0,0,0), b = (1,0,0), c = (0,0,1) and p =
    // (0.25,2,0.25), va is 0.5 and vb and vc are 0.25, so the nearest point is (0.25,0,0.25) and
    // the distance is 2.
    const float denom = 1.0f / (va + vb + vc);
    return (p - (a + ab * (vb * denom) + ac * (vc * denom))).length();
}

// Keeps its best distance between calls, so shape_overlaps_sphere can run it over growing boxes
// without losing earlier results. It stays infinite when no triangle was visited.
struct NearestTriangle : btTriangleCallback {
    btVector3 p;
    float best = std::numeric_limits<float>::infinity();
    void processTriangle(btVector3* t, int, int) override {
        best = std::min(best, point_triangle_distance(p, t[0], t[1], t[2]));
    }
};

// Gathers box candidates without judging them. The caller must set `out` before the query and do
// the exact tests afterwards.
struct CollectObjects : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

} // namespace

namespace internal {

// Member order matters: the dispatcher takes the address of config, and the world takes those of
// the dispatcher, broadphase, solver and config, so they must be built before it and destroyed
// after it.
struct WorldState {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    BroadphaseFilter filter;
    // Candidate list shared by the queries and the projectile sweep to avoid an allocation per
    // call. Each user clears it first, and code that may trigger another query while looping must
    // copy it.
    std::vector<const btCollisionObject*> scratch;

    WorldState() {
        world.setGravity(btVector3(0, 0, 0)); // gravity is applied per body before each step
        // Bullet then refreshes the boxes of active objects only. Code that moves a sleeping
        // object must update its box itself, as push_transforms does for standalone colliders.
        world.setForceUpdateAllAabbs(false);
        // A moving object's box in the tree is stretched ahead of it by half its size, so
        // a tank driving on is taken out and put back every few steps instead of every
        // step (each time with a search of both trees for new neighbours). Queries test
        // the shapes themselves, so a larger box only hands them one more candidate.
        broadphase.m_prediction = 0.5f;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        dispatcher.setNearCallback(near_callback);
        // These hooks are process-wide globals, not members of the world. That works with several
        // worlds because shapes_may_touch asks the world recorded in the collider's state.
        gCompoundChildShapePairCallback = compound_child_pair;
        gCompoundCompoundChildShapePairCallback = compound_child_pair;
    }
};

} // namespace internal

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), w_(std::make_unique<internal::WorldState>()) {}

// Runs while the Bullet world still exists, since w_ is destroyed after this body. Objects must
// leave it here because component states own them and may outlive the world.
PhysicsWorld::~PhysicsWorld() {
    // Components normally leave on disable; detach any that are still here.
    for (Collider* c : colliders_)
        if (auto* s = c->state()) {
            if (s->object) w_->world.removeCollisionObject(s->object);
            // Cutting the links keeps a surviving collider from reaching into a destroyed world or
            // body. Its shape and object remain with its state.
            s->world = nullptr;
            s->registered = false;
            s->body = nullptr;
        }
    for (Rigidbody* b : bodies_)
        if (auto* s = b->state(); s && s->body && s->in_world) {
            w_->world.removeRigidBody(s->body);
            s->in_world = false;
        }
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return w_->world; }

// Missing or malformed settings leave the current gravity as it is; nothing is reset to a default.
void PhysicsWorld::scene_loaded(Engine&, const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    auto p = settings.find("physics");
    if (p == settings.end() || !p->is_object()) return;
    auto g = p->find("gravity");
    // Gravity is taken whole or not at all. An array such as [0, -9.81] has two entries and is
    // ignored, as is one with an entry that is not a number.
    if (g != p->end() && g->is_array() && g->size() == 3 && json_float((*g)[0]) &&
        json_float((*g)[1]) && json_float((*g)[2]))
        gravity_ = {*json_float((*g)[0]), *json_float((*g)[1]), *json_float((*g)[2])};
}

// ---------------------------------------------------------------------------
// Filtering

void PhysicsWorld::ignore_layer_collision(int a, int b, bool ignore) {
    // Bad layers are ignored because shifting by 32 or more, or by a negative amount, is
    // undefined.
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (ignore) {
        // Both rows change so that the order of the arguments does not matter. Ignoring layers 3
        // and 5 clears bit 5 of row 3 and bit 3 of row 5.
        layer_masks_[a] &= ~(1u << b);
        layer_masks_[b] &= ~(1u << a);
    } else {
        layer_masks_[a] |= 1u << b;
        layer_masks_[b] |= 1u << a;
    }
}

bool PhysicsWorld::get_ignore_layer_collision(int a, int b) { return !layers_collide(a, b); }

void PhysicsWorld::reset_layer_collisions() { std::fill(std::begin(layer_masks_), std::end(layer_masks_), kAllLayers); }

bool PhysicsWorld::layers_collide(int a, int b) {
    // An out-of-range layer collides with everything. Queries by mask go the other way:
    // accept_collider rejects such a layer.
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return (layer_masks_[a] >> b) & 1u;
}

namespace {
// Makes one key for both orders of a pair: serials 7 and 3 give 3 in the high half and 7 in the
// low half either way. Serials are cut to 32 bits, so keys are distinct as long as the low halves
// are. remove(Collider&) takes the key apart again and depends on this layout.
uint64_t pair_id(const Collider& a, const Collider& b) {
    const uint64_t x = std::min(a.serial(), b.serial()), y = std::max(a.serial(), b.serial());
    return ((x & 0xffffffffu) << 32) | (y & 0xffffffffu);
}
} // namespace

void PhysicsWorld::ignore_collision(const Collider& a, const Collider& b, bool ignore) {
    if (ignore)
        ignored_pairs_.insert(pair_id(a, b));
    else
        ignored_pairs_.erase(pair_id(a, b));
}

bool PhysicsWorld::get_ignore_collision(const Collider& a, const Collider& b) const {
    return ignored_pairs_.count(pair_id(a, b)) != 0;
}

// The common rule for the near callback, the compound hooks, the sweep and the gathering of
// contacts, so that they agree on what touches. It is symmetric in its arguments, as both orders
// occur. Two static colliders pass here; the broadphase filter has already dropped them.
bool PhysicsWorld::may_touch(const Collider& a, const Collider& b) const {
    if (&a == &b) return false;
    if (!layers_collide(a.layer(), b.layer())) return false;
    const Rigidbody* ba = a.state() ? a.state()->body : nullptr;
    const Rigidbody* bb = b.state() ? b.state()->body : nullptr;
    if (ba && ba == bb) return false;
    // The empty check spares the lookup in the common case, as this runs for many pairs per step.
    return ignored_pairs_.empty() || !get_ignore_collision(a, b);
}

// ---------------------------------------------------------------------------
// Registration

void PhysicsWorld::add(Rigidbody& body) {
    // The deleter is passed from here because BodyState is complete in this source, while the
    // component's header need not know it. A body added again keeps its existing state.
    if (!body.state_) body.state_.reset(new BodyState, [](BodyState* s) { delete s; });
    BodyState& s = *body.state();
    s.world = this;
    s.dirty = true;
    // bodies_ must hold a body once, or its forces would be applied twice in a step. The dirty
    // list may hold duplicates, which sync_structure removes.
    if (std::find(bodies_.begin(), bodies_.end(), &body) == bodies_.end()) bodies_.push_back(&body);
    dirty_bodies_.push_back(&body);
    // Colliders below may now belong to this body.
    for (Collider* c : body.game_object().get_components_in_children<Collider>())
        if (c->state() && c->state()->registered) dirty_colliders_.push_back(c);
    // Nothing is built yet. The work waits for sync_structure, so enabling many components
    // together costs one rebuild per body.
    structure_dirty_ = true;
}

void PhysicsWorld::remove(Rigidbody& body) {
    BodyState* s = body.state();
    if (s) {
        // Taken out first, because the compound still points at shapes whose colliders are
        // released below.
        remove_body_from_world(body);
        for (Collider* c : colliders_)
            if (c->state()->body == &body) {
                // The links are cut directly instead of through detach_from_body, which would mark
                // this departing body for a rebuild. Queuing the collider lets associate find a
                // body further up, or leave it static.
                c->state()->body = nullptr;
                c->state()->child_index = -1;
                // A trigger that followed this body has an object flagged kinematic; it is dropped
                // here and built anew to suit its next owner.
                drop_standalone(*c);
                dirty_colliders_.push_back(c);
                structure_dirty_ = true;
            }
    }
    // Both lists must forget the body before its state is freed, since the loops over them use the
    // state without checking it.
    std::erase(bodies_, &body);
    std::erase(dirty_bodies_, &body);
    body.state_.reset();
}

void PhysicsWorld::add(Collider& c) {
    ColliderState& s = c.ensure_state();
    s.world = this;
    // Guards against a second entry in colliders_, while the dirty mark below is set in either
    // case. Adding a registered collider again is therefore a way to have it associated afresh.
    if (!s.registered) {
        s.registered = true;
        colliders_.push_back(&c);
    }
    dirty_colliders_.push_back(&c);
    structure_dirty_ = true;
}

void PhysicsWorld::remove(Collider& c) {
    ColliderState* s = c.state();
    if (!s || !s->registered) return;
    // The order matters: the compound drops its pointer to the shape, then the collider's own
    // object goes, and only then is the shape freed. Freeing it earlier would leave Bullet with a
    // dangling pointer.
    detach_from_body(c);
    drop_standalone(c);
    s->free_shape();
    // Ignoring lasts while both colliders are in the world (a pooled shell asks again
    // each time it is fired).
    if (!ignored_pairs_.empty())
        std::erase_if(ignored_pairs_, [&](uint64_t id) {
            // The serial is cut to 32 bits exactly as pair_id does; otherwise a large serial would
            // match none of its own pairs.
            const uint64_t me = c.serial() & 0xffffffffu;
            return (id >> 32) == me || (id & 0xffffffffu) == me;
        });
    s->registered = false;
    std::erase(colliders_, &c);
    // A collider can leave while still queued. Its pointer must go, or the next sync_structure
    // would use a component that may no longer exist.
    std::erase(dirty_colliders_, &c);
}

void PhysicsWorld::add(WheelCollider& wheel) {
    if (std::find(wheels_.begin(), wheels_.end(), &wheel) == wheels_.end()) wheels_.push_back(&wheel);
}

void PhysicsWorld::remove(WheelCollider& wheel) { std::erase(wheels_, &wheel); }

// A body without state is not registered, so the request is dropped. Repeated calls are cheap
// because duplicates are merged later.
void PhysicsWorld::mark_dirty(Rigidbody& body) {
    if (!body.state()) return;
    body.state()->dirty = true;
    dirty_bodies_.push_back(&body);
    structure_dirty_ = true;
}

// Releases a collider from its body and, if it was a built-in part, queues that body for a rebuild
// without it. A trigger has no place in the compound, so for it the link alone is cut.
void PhysicsWorld::detach_from_body(Collider& c) {
    ColliderState* s = c.state();
    if (!s->body) return;
    Rigidbody* rb = s->body;
    s->body = nullptr;
    if (s->child_index >= 0) {
        // The compound still points at this shape: take the body out until it is rebuilt.
        remove_body_from_world(*rb);
        if (BodyState* bs = rb->state()) {
            // Bullet fills the gap by moving its last child into it, while `children` keeps its
            // slots and gets a null. The two lists no longer match until rebuild, which is why the
            // body had to leave the world first.
            if (bs->compound) bs->compound->removeChildShape(s->shape);
            std::replace(bs->children.begin(), bs->children.end(), &c, static_cast<Collider*>(nullptr));
        }
        mark_dirty(*rb);
    }
    s->child_index = -1;
}

void PhysicsWorld::associate(Collider& c) {
    ColliderState* s = c.state();
    if (!s || !s->registered) return;
    Rigidbody* found = nullptr;
    // Climbs from the collider's own object towards the root and takes the nearest enabled body
    // that has state. A collider that cannot move skips the search and stays static even below a
    // body.
    if (c.can_move())
        for (Transform* t = &c.transform(); t && !found; t = t->parent())
            for (Rigidbody* rb : t->game_object().get_components<Rigidbody>())
                if (rb->is_active_and_enabled() && rb->state()) {
                    found = rb;
                    break;
                }
    // When the owner changes, the old compound part and the old standalone object are both out of
    // date, so they go before the new owner is stored.
    if (found != s->body) {
        detach_from_body(c);
        drop_standalone(c); // a trigger's object changes kind with its owner
        s->body = found;
    }
    // A solid collider with a body is represented by its part in the compound alone. Leaving its
    // own object in the world would make it exist twice.
    if (found && !c.is_trigger) {
        drop_standalone(c);
        // A part that is already built in needs no rebuild. Only a newcomer, with index -1, marks
        // the body.
        if (s->child_index < 0) mark_dirty(*found);
    }
}

// ---------------------------------------------------------------------------
// Building library objects

namespace {
// Builds the shape on first use and again after a change of scale. Only the scale is compared, so
// a changed size takes effect here once the old shape has been freed.
void ensure_shape(Collider& c) {
    ColliderState& s = *c.state();
    const Vec3 scale = c.transform().lossy_scale();
    if (s.shape && s.built_scale == scale) return;
    s.free_shape();
    s.shape = c.make_shape(scale);
    // This pointer is the way back from a Bullet shape to its component, used by shape_collider in
    // the compound hooks.
    s.shape->setUserPointer(&c);
    s.built_scale = scale;
    s.offset = c.shape_offset();
}
} // namespace

namespace {
/// Margin of the parts' boxes kept for ray tests: far above any rounding of the
/// ray's move into the body's frame, so the box test never drops a part the exact
/// test would hit.
constexpr float kPartBoxMargin = 0.01f;

// Slot i must mean the same part in the compound, `child_lo` and `child_hi`. The box is measured
// from the compound's origin, which is the centre of mass, and must be stored again after a part's
// transform changes.
void store_child_box(BodyState& s, int i) {
    btVector3 lo, hi;
    s.compound->getChildShape(i)->getAabb(s.compound->getChildTransform(i), lo, hi);
    const btVector3 m(kPartBoxMargin, kPartBoxMargin, kPartBoxMargin);
    s.child_lo[static_cast<size_t>(i)] = lo - m;
    s.child_hi[static_cast<size_t>(i)] = hi + m;
}
} // namespace

// Makes the collider's own object, for static colliders and for triggers with or without a body.
// It adds the object to the world without checking whether it is there, so callers come here only
// when there is none.
void PhysicsWorld::build_standalone(Collider& c) {
    ColliderState& s = *c.state();
    ensure_shape(c);
    if (!s.object) {
        s.object = new btCollisionObject();
        s.object->setUserPointer(&c);
        s.object->setUserIndex(internal::kColliderObject);
    }
    s.object->setCollisionShape(s.shape);
    int flags = 0;
    // The narrow phase still produces contact points for such an object, which is how
    // gather_contacts notices triggers; the solver just does not push on them.
    if (c.is_trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // A trigger that follows a body moves with it and is kinematic. With no body the object is
    // static and moves only when its transform is set.
    flags |= s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    s.object->setCollisionFlags(flags);
    s.object->setFriction(c.friction);
    s.object->setRestitution(c.bounciness);
    Vec3 p;
    Quat q;
    c.shape_pose(p, q);
    s.object->setWorldTransform(bt(p, q));
    s.object->setInterpolationWorldTransform(s.object->getWorldTransform());
    // These hold the transform's pose, not the shape's, because push_transforms compares them with
    // the transform to detect a move.
    s.last_pos = c.transform().position();
    s.last_rot = c.transform().rotation();
    // The groups matter only in a pair with an object of no kind; BroadphaseFilter decides pairs
    // of the engine's own objects by owner and trigger.
    w_->world.addCollisionObject(s.object, s.body ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter);
    // Things that only move when told to stay asleep; followers of bodies stay awake.
    s.object->forceActivationState(s.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

// Does nothing when there is no object, so callers need not check. The world must release the
// object before it is deleted.
void PhysicsWorld::drop_standalone(Collider& c) {
    ColliderState* s = c.state();
    if (!s || !s->object) return;
    w_->world.removeCollisionObject(s->object);
    delete s->object;
    s->object = nullptr;
}

// Like its counterpart below, it can be called twice without harm: `in_world` guards against
// adding a body that is already there.
void PhysicsWorld::add_body_to_world(Rigidbody& body) {
    BodyState& s = *body.state();
    if (s.in_world || !s.body) return;
    w_->world.addRigidBody(s.body, body.is_kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter,
                           btBroadphaseProxy::AllFilter);
    s.in_world = true;
}

void PhysicsWorld::remove_body_from_world(Rigidbody& body) {
    BodyState* s = body.state();
    if (!s || !s->in_world || !s->body) return;
    w_->world.removeRigidBody(s->body);
    s->in_world = false;
}

// Builds the body's compound, mass, inertia and settings from the component, reusing the
// btRigidBody if there is one. It can run for a new body, a changed setting or a changed set of
// parts.
void PhysicsWorld::rebuild(Rigidbody& rb) {
    BodyState& s = *rb.state();
    // Removal also discards Bullet's cached pairs and contacts, which refer to the old shape and
    // its part numbers.
    remove_body_from_world(rb);
    // The parts: this body's solid colliders, in registration order.
    std::vector<Collider*> parts;
    // Registration order decides each part's index and which part supplies friction below, so the
    // result does not depend on addresses. Triggers are left out, so they add no mass.
    for (Collider* c : colliders_)
        if (c->state()->body == &rb && !c->is_trigger) parts.push_back(c);

    const Transform& t = rb.transform();
    const Vec3 bp = t.position();
    const Quat bq = t.rotation();
    const Quat inv = glm::inverse(bq);
    std::vector<float> volumes;
    float total = 0;
    Vec3 centroid(0);
    s.has_moving_children = false;
    for (Collider* c : parts) {
        ensure_shape(*c);
        Vec3 p;
        Quat q;
        c->shape_pose(p, q);
        ColliderState& cs = *c->state();
        // The offset is measured from the object's origin, not the centre of mass. With an
        // unrotated body at (10,0,0) and a shape at (10,2,0) it is (0,2,0).
        cs.rel_pos = inv * (p - bp);
        cs.rel_rot = glm::normalize(inv * q);
        // Parts on the body's own object move with it, so only parts on other objects need their
        // relative pose compared in push_transforms.
        if (&c->game_object() != &rb.game_object()) s.has_moving_children = true;
        // Volume serves as the weight of a part, which amounts to one density for the whole body.
        const float v = c->volume(cs.built_scale);
        volumes.push_back(v);
        total += v;
        centroid += cs.rel_pos * v;
    }
    // Parts of volume 1 and 3 at x = 0 and x = 4 give (0 * 1 + 4 * 3) / 4 = 3. Without volume the
    // centre falls back to the object's origin.
    const Vec3 com = rb.automatic_center_of_mass ? (total > 0 ? centroid / total : Vec3(0)) : rb.center_of_mass;
    // Written back so that game code can read the computed centre.
    if (rb.automatic_center_of_mass) rb.center_of_mass = com;
    s.com = com;

    // Deletes the compound alone; the part shapes belong to the colliders. The body still points
    // at it for a moment, which is harmless outside the world, and it gets the new shape below.
    delete s.compound;
    s.compound = nullptr;
    s.children.clear();
    s.child_lo.clear();
    s.child_hi.clear();
    btCollisionShape* shape;
    glm::mat3 inertia(0);
    // Zero mass means immovable to Bullet, so a dynamic body with mass 0 or less gets a tiny
    // positive one.
    const float mass = std::max(rb.mass, 1e-6f);
    if (parts.empty()) {
        if (!s.empty) s.empty = new btEmptyShape();
        shape = s.empty;
        // The inertia of a solid cube of side 1, so that a body without colliders can still turn
        // under torque.
        inertia = glm::mat3(mass / 6.0f);
    } else {
        // The first argument switches on Bullet's internal tree over the parts. With up to four
        // parts a plain loop is used instead.
        s.compound = new btCompoundShape(parts.size() > 4, static_cast<int>(parts.size()));
        for (size_t i = 0; i < parts.size(); ++i) {
            ColliderState& cs = *parts[i]->state();
            // Bullet takes a shape's origin as the centre of mass, so the parts are shifted to put
            // it there.
            const Vec3 d = cs.rel_pos - com;
            s.compound->addChildShape(bt(d, cs.rel_rot), cs.shape);
            cs.child_index = static_cast<int>(i);
            s.children.push_back(parts[i]);
            s.child_lo.emplace_back();
            s.child_hi.emplace_back();
            store_child_box(s, static_cast<int>(i));
            // Mass is shared out by volume: a body of mass 8 with volumes 1 and 3 gives its parts
            // 2 and 6.
            const float m = mass * volumes[i] / total;
            btVector3 li(0, 0, 0);
            // An empty shape has no inertia to offer, so its entry stays zero and it counts as a
            // point mass.
            if (cs.shape->getShapeType() != EMPTY_SHAPE_PROXYTYPE) cs.shape->calculateLocalInertia(m, li);
            // The part's inertia is known along its own axes. Rotating it as R * I * transpose(R)
            // expresses it along the body's axes before the parts are summed.
            const glm::mat3 r = glm::mat3_cast(cs.rel_rot);
            inertia += r * glm::mat3(glm::vec3(li.x(), 0, 0), glm::vec3(0, li.y(), 0), glm::vec3(0, 0, li.z())) *
                       glm::transpose(r);
            // The parallel axis theorem moves the inertia from the part's centre to the body's. A
            // mass of 2 at d = (3,0,0) adds nothing about x and 2 * 9 = 18 about y and z.
            inertia += m * (glm::dot(d, d) * glm::mat3(1) - glm::outerProduct(d, d));
        }
        shape = s.compound;
    }
    // Bullet takes the inertia as a diagonal, so the off-diagonal terms are dropped. The floor,
    // 0.1 for a mass of 1000, keeps the inverse finite for a part that adds nothing about an axis.
    const float floor = mass * 1e-4f;
    s.inertia = {std::max(inertia[0][0], floor), std::max(inertia[1][1], floor), std::max(inertia[2][2], floor)};

    // A kinematic body gets zero mass and inertia, so contacts cannot move it.
    const float body_mass = rb.is_kinematic ? 0.0f : mass;
    const btVector3 local_inertia = rb.is_kinematic ? btVector3(0, 0, 0) : bt(s.inertia);
    // The btRigidBody survives rebuilds; only its shape and mass are exchanged. Its user pointer
    // and kind therefore need to be set just once.
    if (!s.body) {
        btRigidBody::btRigidBodyConstructionInfo ci(body_mass, nullptr, shape, local_inertia);
        s.body = new btRigidBody(ci);
        s.body->setUserPointer(&rb);
        s.body->setUserIndex(internal::kBodyObject);
    } else {
        s.body->setCollisionShape(shape);
        s.body->setMassProps(body_mass, local_inertia);
    }
    s.body->setDamping(0, 0);
    s.body->setSleepingThresholds(0.2f, 0.2f);
    // Without this flag Bullet sets its own gravity on a body when it is added to the world.
    // Gravity comes from pre_step instead, which honours use_gravity.
    s.body->setFlags(s.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    s.body->setGravity(btVector3(0, 0, 0));
    if (!parts.empty()) {
        // Bullet keeps one friction and one restitution per object, so the first registered part
        // speaks for the whole body.
        s.body->setFriction(parts[0]->friction);
        s.body->setRestitution(parts[0]->bounciness);
    }
    // Bullet marks a body of zero mass as static. That flag must go, or a kinematic body would
    // count as static too.
    int flags = s.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.is_kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    s.body->setCollisionFlags(flags);
    s.body->setAngularFactor(rb.freeze_rotation ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
    // Projectiles are excluded because sweep_projectiles handles their fast motion. Without parts
    // there is no size to derive a threshold from.
    if (rb.continuous && !rb.projectile && !parts.empty()) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 e = (hi - lo) * 0.5f;
        // Half the thinnest side: a body with half extents 1, 0.5 and 2 gets a threshold of 0.5
        // and a swept sphere of 0.4. Motion checks start once a step could carry it further than
        // that. The lower bound keeps the threshold above zero, which means off.
        const float r = std::max(0.01f, std::min({e.x(), e.y(), e.z()}));
        s.body->setCcdMotionThreshold(r);
        s.body->setCcdSweptSphereRadius(r * 0.8f);
    } else {
        s.body->setCcdMotionThreshold(0);
    }
    // The body sits at its centre of mass, so the offset is turned into world space and added.
    // write_back subtracts the same offset.
    const btTransform tr = bt(bp + bq * com, bq);
    s.body->setWorldTransform(tr);
    s.body->setInterpolationWorldTransform(tr);
    s.body->setLinearVelocity(rb.is_kinematic ? btVector3(0, 0, 0) : bt(rb.velocity));
    s.body->setAngularVelocity(rb.is_kinematic ? btVector3(0, 0, 0) : bt(rb.angular_velocity));
    s.body->updateInertiaTensor();
    // Recorded so that pre_step does not mistake the velocity just handed over for a new change by
    // game code.
    s.synced_v = rb.velocity;
    s.synced_w = rb.angular_velocity;
    s.last_pos = bp;
    s.last_rot = bq;
    // push_transforms compares these with the component to notice a changed setting. They are
    // copied after the automatic centre has been stored, so that it does not look like a change.
    s.applied_mass = rb.mass;
    s.applied_kinematic = rb.is_kinematic;
    s.applied_freeze = rb.freeze_rotation;
    s.applied_auto_com = rb.automatic_center_of_mass;
    s.applied_com = rb.center_of_mass;
    s.applied_continuous = rb.continuous && !rb.projectile;
    s.dirty = false;
    // Added only now because Bullet computes the box and sorts the body as static or not on
    // adding, both from the mass, flags and pose set above.
    add_body_to_world(rb);
    // A kinematic body must not fall asleep, or Bullet would stop following its transform. Others
    // start awake and may rest later.
    if (rb.is_kinematic)
        s.body->forceActivationState(DISABLE_DEACTIVATION);
    else
        s.body->forceActivationState(ACTIVE_TAG);
    s.body->setDeactivationTime(0);
}

// Turns queued registrations into library objects and returns at once when nothing changed, so
// queries can call it freely.
void PhysicsWorld::sync_structure() {
    if (!structure_dirty_) return;
    // Cleared before the work, so that marks set by associate below are noticed at the end. They
    // cause another pass, which finds empty lists and stops unless something new was queued.
    structure_dirty_ = false;
    // Moved out so that requests made during the loop go into a fresh list rather than the one
    // being walked. The clear makes the emptiness of the moved-from vector certain.
    std::vector<Collider*> cols = std::move(dirty_colliders_);
    dirty_colliders_.clear();
    // Sorting by address serves to merge duplicates and to allow the binary search below; it does
    // not set the build order.
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    // Association runs before the body list is taken, because it can mark further bodies and those
    // must be rebuilt in this same pass.
    for (Collider* c : cols) associate(*c);
    std::vector<Rigidbody*> bodies = std::move(dirty_bodies_);
    dirty_bodies_.clear();
    std::sort(bodies.begin(), bodies.end());
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
    // Rebuild in registration order, so the world is the same run after run.
    for (Rigidbody* b : bodies_)
        if (std::binary_search(bodies.begin(), bodies.end(), b) && b->state()) rebuild(*b);
    for (Collider* c : colliders_) {
        ColliderState& s = *c->state();
        // A solid collider with a body already became a compound part in rebuild. The rest, static
        // colliders and triggers, need an object of their own.
        const bool standalone = !s.body || c->is_trigger;
        if (standalone && !s.object && std::binary_search(cols.begin(), cols.end(), c)) build_standalone(*c);
    }
    // A rebuild may have been asked for again by the steps above.
    if (structure_dirty_) sync_structure();
}

// ---------------------------------------------------------------------------
// The step

void PhysicsWorld::sync_transforms() {
    // Structure comes first, since a body must exist before a pose can be given to it.
    sync_structure();
    push_transforms();
}

// Carries changes made on the components into Bullet, as far as they differ from what was last
// handed over or read back. Must follow sync_structure, which leaves the part lists matching the
// compounds.
void PhysicsWorld::push_transforms() {
    for (Rigidbody* rb : bodies_) {
        BodyState& s = *rb->state();
        if (!s.body || !s.in_world) continue;
        // Settings that need new library objects.
        if (rb->mass != s.applied_mass || rb->is_kinematic != s.applied_kinematic ||
            rb->automatic_center_of_mass != s.applied_auto_com ||
            (rb->continuous && !rb->projectile) != s.applied_continuous ||
            (!rb->automatic_center_of_mass && rb->center_of_mass != s.applied_com)) {
            // rebuild also takes over the pose, velocities and part positions, so nothing remains
            // to be done for this body.
            rebuild(*rb);
            continue;
        }
        // The freeze is just a factor on the body and can change in place, unlike the settings
        // above.
        if (rb->freeze_rotation != s.applied_freeze) {
            s.body->setAngularFactor(rb->freeze_rotation ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
            s.applied_freeze = rb->freeze_rotation;
        }
        const Transform& t = rb->transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        // An exact comparison is enough because write_back stores what the transform itself
        // returned. A difference therefore means that something else moved the object.
        if (p != s.last_pos || q != s.last_rot) {
            const btTransform tr = bt(p + q * s.com, q);
            s.body->setWorldTransform(tr);
            // A kinematic body keeps its old interpolation pose so the library
            // derives its velocity from the move; others simply jump.
            if (!rb->is_kinematic) {
                s.body->setInterpolationWorldTransform(tr);
                s.body->activate(true);
            }
            s.last_pos = p;
            s.last_rot = q;
        }
        // Follows parts on child objects that moved relative to the body. Only their place in the
        // compound changes; the centre of mass and inertia stay as rebuild left them.
        if (s.has_moving_children && s.compound) {
            const Quat inv = glm::inverse(q);
            bool changed = false;
            for (size_t i = 0; i < s.children.size(); ++i) {
                Collider* c = s.children[i];
                if (!c || &c->game_object() == &rb->game_object()) continue;
                ColliderState& cs = *c->state();
                Vec3 cp;
                Quat cq;
                c->shape_pose(cp, cq);
                const Vec3 rp = inv * (cp - p);
                const Quat rq = glm::normalize(inv * cq);
                // The tolerances absorb the rounding of recomputing a relative pose, which would
                // otherwise wake the body in each step. The absolute value is needed because q and
                // -q are the same rotation.
                if (glm::any(glm::greaterThan(glm::abs(rp - cs.rel_pos), Vec3(1e-5f))) ||
                    std::abs(glm::dot(rq, cs.rel_rot)) < 1 - 1e-7f) {
                    cs.rel_pos = rp;
                    cs.rel_rot = rq;
                    // The last argument puts off recomputing the compound's bounds, which is then
                    // done once per body below however many parts moved.
                    s.compound->updateChildTransform(static_cast<int>(i), bt(rp - s.com, rq), false);
                    // Stored after the transform is updated, or trace would skip the part on the
                    // strength of its old box.
                    store_child_box(s, static_cast<int>(i));
                    changed = true;
                }
            }
            if (changed) {
                s.compound->recalculateLocalAabb();
                // A sleeping body must notice that its shape changed, for instance when a part
                // moved into or away from something.
                s.body->activate(true);
            }
        }
    }
    // The same for standalone objects. Their shape's pose can differ from the transform's, so it
    // is asked for again after a move.
    for (Collider* c : colliders_) {
        ColliderState& s = *c->state();
        if (!s.object) continue;
        const Transform& t = c->transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        if (p == s.last_pos && q == s.last_rot) continue;
        s.last_pos = p;
        s.last_rot = q;
        Vec3 sp;
        Quat sq;
        c->shape_pose(sp, sq);
        s.object->setWorldTransform(bt(sp, sq));
        // A static object sleeps and Bullet does not refresh its box. Without this the broadphase
        // would go on finding it at its old place.
        w_->world.updateSingleAabb(s.object);
    }
}

// Runs separate passes over the wheels because each needs totals from the one before: wheels per
// body for the suspension, then grounded wheels for the grip.
void PhysicsWorld::run_wheels(float dt) {
    if (wheels_.empty()) return;
    // Cleared for all wheels before counting starts, since several wheels share one body and a
    // later reset would wipe the earlier counts.
    for (WheelCollider* w : wheels_)
        if (Rigidbody* rb = w->body(); rb && rb->state()) rb->state()->wheel_count = rb->state()->grounded = 0;
    for (WheelCollider* w : wheels_)
        if (Rigidbody* rb = w->body(); rb && rb->state()) ++rb->state()->wheel_count;
    for (WheelCollider* w : wheels_) {
        Rigidbody* rb = w->body();
        // A wheel without a registered body counts as the only one.
        const int n = rb && rb->state() ? rb->state()->wheel_count : 1;
        w->step_suspension(dt, n);
        if (w->is_grounded && rb && rb->state()) ++rb->state()->grounded;
    }
    // Every wheel grips against the same predicted motion, so their shares add up.
    for (WheelCollider* w : wheels_)
        if (Rigidbody* rb = w->body(); rb && rb->state() && rb->state()->grounded > 0) {
            // Predicts the body's velocity at the end of the step from pending forces and gravity,
            // which pre_step has yet to apply. It comes after the suspension pass and before the
            // friction pass, so no wheel sees the grip of another.
            BodyState& s = *rb->state();
            Vec3 dv, dw;
            rb->pending_velocity_change(dv, dw);
            if (rb->use_gravity && !rb->is_kinematic) dv += gravity_ * dt;
            s.wheel_v = rb->velocity + dv;
            s.wheel_w = rb->angular_velocity + dw;
        }
    for (WheelCollider* w : wheels_) {
        Rigidbody* rb = w->body();
        // With no wheel on the ground the count passed on is still 1, so it can serve as a
        // divisor.
        w->step_friction(dt, rb && rb->state() ? std::max(1, rb->state()->grounded) : 1);
    }
}

// Works out each dynamic body's velocity for the step: the current or newly set value, then
// gravity, pending forces, freeze, drag and the spin limit, in that order. Bullet then only has to
// solve contacts.
void PhysicsWorld::pre_step(float dt) {
    for (Rigidbody* rb : bodies_) {
        BodyState& s = *rb->state();
        if (!s.body || !s.in_world) continue;
        if (rb->is_kinematic) {
            // Forces do not act on a kinematic body. They are discarded so that they do not pile
            // up and burst out when it turns dynamic.
            rb->impulse_ = rb->angular_impulse_ = rb->dv_ = rb->dw_ = Vec3(0);
            rb->pending_ = rb->wake_ = false;
            continue;
        }
        // The component's velocity is a plain field, so an assignment is noticed by its difference
        // from the last synced value. Writing the same value again is not seen as a change.
        const bool set_v = rb->velocity != s.synced_v;
        const bool set_w = rb->angular_velocity != s.synced_w;
        if (set_v || set_w || rb->pending_ || rb->wake_) s.body->activate(true);
        // Pending forces and set velocities woke the body above, so nothing is lost by skipping
        // one that still sleeps. Gravity alone does not wake it.
        if (!s.body->isActive()) {
            s.pre_v = s.pre_w = Vec3(0);
            continue;
        }
        // Bullet's own value is used unless game code set a new one.
        Vec3 v = set_v ? rb->velocity : internal::zk(s.body->getLinearVelocity());
        Vec3 w = set_w ? rb->angular_velocity : internal::zk(s.body->getAngularVelocity());
        if (rb->use_gravity) v += gravity_ * dt;
        Vec3 dv, dw;
        rb->pending_velocity_change(dv, dw);
        v += dv;
        w += dw;
        if (rb->freeze_rotation) w = Vec3(0);
        // Dividing instead of subtracting keeps strong drag from reversing the motion. With drag 1
        // and dt 0.02 a speed of 10 becomes 10 / 1.02, about 9.8. Negative drag counts as none.
        v /= 1.0f + std::max(0.0f, rb->drag) * dt;
        w /= 1.0f + std::max(0.0f, rb->angular_drag) * dt;
        const float wl = glm::length(w);
        // Scales the vector so that the axis of the spin is kept: a limit of 7 halves a spin of
        // 14. A negative limit means no limit.
        if (rb->max_angular_velocity >= 0 && wl > rb->max_angular_velocity) w *= rb->max_angular_velocity / wl;
        s.body->setLinearVelocity(bt(v));
        s.body->setAngularVelocity(bt(w));
        // Kept from before the solver runs, so that point_velocity can report the speed of an
        // impact rather than what is left after it.
        s.pre_v = v;
        s.pre_w = w;
        // The gathered forces have been used and must not act again in the next step.
        rb->impulse_ = rb->angular_impulse_ = rb->dv_ = rb->dw_ = Vec3(0);
        rb->pending_ = rb->wake_ = false;
    }
}

// Brings Bullet's results back to the components and records them as synced, so that the next
// pre_step and push_transforms do not take them for changes by game code.
void PhysicsWorld::write_back() {
    for (Rigidbody* rb : bodies_) {
        BodyState& s = *rb->state();
        if (!s.body || !s.in_world) continue;
        if (rb->is_kinematic) {
            // Bullet derives these velocities from how far the transform was moved. The pose is
            // not written back, because for a kinematic body the transform is the master.
            rb->velocity = s.synced_v = internal::zk(s.body->getLinearVelocity());
            rb->angular_velocity = s.synced_w = internal::zk(s.body->getAngularVelocity());
            rb->sleeping = false;
            continue;
        }
        const bool active = s.body->isActive();
        rb->sleeping = !active;
        // A sleeping body has not moved, so its transform is left alone and keeps its exact
        // values.
        if (active) {
            const btTransform& tr = s.body->getWorldTransform();
            const Quat q = glm::normalize(internal::zk(tr.getRotation()));
            // Undoes the offset from rebuild: position = centre of mass - rotation * com. With com
            // = (0,1,0), no rotation and Bullet's origin at (0,3,0) the object is at (0,2,0).
            const Vec3 p = internal::zk(tr.getOrigin()) - q * s.com;
            Transform& t = rb->transform();
            t.set_position_and_rotation(p, q);
            // Read back from the transform rather than copied from p and q, because rounding below
            // a parent can alter them slightly. Otherwise push_transforms would see a move and
            // keep the body awake.
            s.last_pos = t.position();
            s.last_rot = t.rotation();
        }
        rb->velocity = s.synced_v = internal::zk(s.body->getLinearVelocity());
        rb->angular_velocity = s.synced_w = internal::zk(s.body->getAngularVelocity());
    }
}

// The order is fixed by what each stage needs: wheels add forces that pre_step consumes, and the
// sweep needs the velocities it sets. Events come last, so that callbacks see the new poses and
// may change the world freely.
void PhysicsWorld::fixed_step(Engine& engine) {
    const float dt = engine.time.fixed_delta_time;
    if (dt <= 0) return;
    sync_structure();
    push_transforms();
    run_wheels(dt);
    pre_step(dt);
    sweep_projectiles(dt);
    // With zero substeps Bullet advances by exactly dt in one go and does no interpolation of its
    // own.
    w_->world.stepSimulation(dt, 0, dt);
    ++steps_;
    write_back();
    gather_contacts();
    deliver_events();
}

// ---------------------------------------------------------------------------
// Contacts and triggers

void PhysicsWorld::gather_contacts() {
    // A pair that is still false at the end of this function was not found touching and gets its
    // exit.
    for (auto& [key, p] : pairs_) p.seen = false;
    struct Current {
        Collider* a;
        Collider* b;
        bool trigger;
        std::vector<ContactPoint> contacts;
    };
    // Ordered by serials, so events come in the same order whatever order Bullet lists its
    // manifolds in.
    std::map<PairKey, Current> now;
    btDispatcher* d = w_->world.getDispatcher();
    const int n = d->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet keeps a manifold while the boxes overlap, even when the shapes have no contact
        // point.
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (o0->getUserIndex() == internal::kNone || o1->getUserIndex() == internal::kNone) continue;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Bullet also reports points that are merely close. A gap of 0.005 counts as touching,
            // one of 0.02 does not.
            if (pt.getDistance() > kContactSlop) continue;
            Collider* c0 = collider_of(o0, pt.m_index0);
            Collider* c1 = collider_of(o1, pt.m_index1);
            // Checked once more per part, since a manifold of a compound names its parts only
            // through the point's index.
            if (!c0 || !c1 || !may_touch(*c0, *c1)) continue;
            // The collider with the lower serial is put first, so a pair has one key no matter
            // which of the two Bullet lists first.
            const bool swap = c0->serial() > c1->serial();
            Collider* a = swap ? c1 : c0;
            Collider* b = swap ? c0 : c1;
            const PairKey key{a->serial(), b->serial()};
            // Two colliders can share several manifolds or points, so they are gathered under one
            // entry and give a single event.
            auto [it, fresh] = now.try_emplace(key);
            if (fresh) {
                it->second.a = a;
                it->second.b = b;
                it->second.trigger = a->is_trigger || b->is_trigger;
            }
            // Trigger callbacks receive just the other collider, so their contact points are not
            // collected.
            if (it->second.trigger) continue;
            // From a's side: the point on b and the normal pointing out of b toward a.
            ContactPoint cp;
            const btVector3 nb = pt.m_normalWorldOnB; // points from body1 toward body0
            // The point half-way between the two surfaces.
            cp.point = internal::zk((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // nb points toward body0. Unswapped, a is on body0 and the normal fits; swapped, a is
            // on body1 and it must be reversed.
            cp.normal = swap ? -internal::zk(nb) : internal::zk(nb);
            cp.separation = pt.getDistance();
            cp.this_collider = a;
            cp.other_collider = b;
            it->second.contacts.push_back(cp);
        }
    }
    events_.clear();
    // Projectiles that met something in their sweep touch it from this step on: the
    // pair enters with the swept contact (once, however the step itself saw it).
    std::vector<PairKey> swept_keys;
    auto swept_pair = [&](const PairKey& key) {
        return std::find_if(swept_keys.begin(), swept_keys.end(), [&](const PairKey& k) {
                   return k.a == key.a && k.b == key.b;
               }) != swept_keys.end();
    };
    for (const SweptContact& sc : swept_) {
        Collider* a = sc.self.get();
        Collider* b = sc.other.get();
        // The sweep stored handles rather than pointers, and one whose collider is gone gives
        // null.
        if (!a || !b) continue;
        if (sc.trigger) {
            if (a->serial() > b->serial()) std::swap(a, b);
            const PairKey key{a->serial(), b->serial()};
            // The same trigger can be recorded by both passes of the sweep, or may have been
            // entered in an earlier step. Either way a second enter is held back.
            if (pairs_.count(key) || swept_pair(key)) continue;
            swept_keys.push_back(key);
            pairs_.emplace(key, PairState{a, b, true, true});
            events_.push_back({Event::Enter, true, a, b, {}});
            continue;
        }
        ContactPoint cp = sc.at;
        // The sweep wrote the contact as the projectile sees it. If the other collider has the
        // lower serial, the sides and the normal are turned to fit the order of the pair.
        if (a->serial() > b->serial()) {
            std::swap(a, b);
            cp.normal = -cp.normal; // seen from the side of the lower serial
            cp.this_collider = a;
            cp.other_collider = b;
        }
        const PairKey key{a->serial(), b->serial()};
        if (pairs_.count(key) || swept_pair(key)) continue; // already touching
        swept_keys.push_back(key);
        // Seen: it ends with an exit at a later step, when the two no longer touch.
        pairs_.emplace(key, PairState{a, b, false, true});
        events_.push_back({Event::Enter, false, a, b, {cp}});
    }
    swept_.clear();
    for (auto& [key, cur] : now) {
        // Not known yet means enter, entered by the sweep means nothing more this step, and known
        // from before means stay.
        auto it = pairs_.find(key);
        if (it == pairs_.end()) {
            pairs_.emplace(key, PairState{cur.a, cur.b, cur.trigger, true});
            events_.push_back({Event::Enter, cur.trigger, cur.a, cur.b, std::move(cur.contacts)});
        } else if (swept_pair(key)) {
            // Entered by the sweep above.
        } else {
            it->second.seen = true;
            events_.push_back({Event::Stay, it->second.trigger, cur.a, cur.b, std::move(cur.contacts)});
        }
    }
    // Exits use the colliders stored with the pair, as it has no current contact to take them
    // from. The iterator comes from erase because the old one is invalid after it.
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (!it->second.seen) {
            events_.push_back({Event::Exit, it->second.trigger, it->second.a, it->second.b, {}});
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    // Enter and stay in pair order, then exits: stable across runs.
}

namespace {

// A static collider stands for itself, a collider with a body for the object carrying that body.
GameObject* body_object_of(Collider& c) {
    Rigidbody* rb = c.state() ? c.state()->body : nullptr;
    return rb ? &rb->game_object() : &c.game_object();
}

// The velocity of a point on a turning body is v + w x r, with r from the centre of mass. A spin
// of (0,2,0) and r = (3,0,0) add (0,0,-6). Static colliders give zero.
Vec3 point_velocity(Collider& c, const Vec3& p) {
    Rigidbody* rb = c.state() ? c.state()->body : nullptr;
    if (!rb || !rb->state()) return Vec3(0);
    const BodyState& s = *rb->state();
    const Vec3 com = rb->world_center_of_mass();
    // Contacts do not change a kinematic body's velocity, so the value just written back is good.
    // A dynamic body needs the one from before the step, as the solver has already altered the
    // current one.
    if (rb->is_kinematic) return rb->velocity + cross(rb->angular_velocity, p - com);
    return s.pre_v + cross(s.pre_w, p - com);
}

// Builds the record as `self` sees it. Contacts are stored from the side of the pair's first
// collider, so the second one needs `flip` to reverse the normals and swap the roles.
Collision make_collision(Collider& self, Collider& other, const std::vector<ContactPoint>& contacts, bool flip) {
    Collision col;
    col.collider = &other;
    col.game_object = &other.game_object();
    col.rigidbody = other.state() ? other.state()->body : nullptr;
    col.body_object = body_object_of(other);
    col.this_collider = &self;
    col.contacts.reserve(contacts.size());
    for (const ContactPoint& c : contacts) {
        ContactPoint p = c;
        if (flip) {
            p.normal = -c.normal;
            p.this_collider = &self;
            p.other_collider = &other;
        }
        col.contacts.push_back(p);
    }
    // An exit or a swept trigger brings no contacts; for an exit, the receiver's own position
    // stands in for the contact point.
    const Vec3 at = contacts.empty() ? self.transform().position() : contacts.front().point;
    col.relative_velocity = point_velocity(other, at) - point_velocity(self, at);
    return col;
}

/// The objects that hear about a contact of `c`: its own and its body's.
void targets_of(Collider& c, GameObject* out[2]) {
    out[0] = &c.game_object();
    GameObject* b = body_object_of(c);
    // Null when both are the same object, which would otherwise hear about the contact twice.
    out[1] = b != out[0] ? b : nullptr;
}

template <class F> void deliver_to(GameObject* go, F&& f) {
    if (!go || go->destroyed() || !go->active_in_hierarchy()) return;
    // A callback may add or remove components, which would break a loop over the live list.
    // Handles are copied first, and those whose component has gone are skipped.
    std::vector<Ref<Component>> comps;
    comps.reserve(go->components().size());
    for (auto& c : go->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || c->destroyed()) continue;
        // Checked again before each call, since an earlier callback may have destroyed or disabled
        // the object.
        if (go->destroyed() || !go->active_in_hierarchy()) return;
        // An exception is logged and the loop goes on, so one faulty script cannot keep the rest
        // from being told.
        try {
            f(*c);
        } catch (const std::exception& e) {
            log_error(TypeRegistry::instance().of(*c).name + " contact callback on '" + go->path() + "': " + e.what());
        }
    }
}

} // namespace

void PhysicsWorld::deliver_events() {
    if (events_.empty()) return;
    // The list is moved out, so nothing a callback does to events_ can change the one being
    // walked.
    std::vector<Event> events = std::move(events_);
    events_.clear();
    for (Event& e : events) {
        // Each event is told twice, once from either side. Side 0 is the collider with the lower
        // serial, which is how the contacts are stored; side 1 gets them flipped.
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.a.get() : e.b.get();
            Collider* other = side == 0 ? e.b.get() : e.a.get();
            if (!self || !other) break; // one of them is gone: nothing to report
            GameObject* targets[2];
            targets_of(*self, targets);
            if (e.trigger) {
                for (GameObject* go : targets)
                    deliver_to(go, [&](Component& c) {
                        // The other collider may have been destroyed by an earlier callback.
                        Collider* o = side == 0 ? e.b.get() : e.a.get();
                        if (!o) return;
                        if (e.kind == Event::Enter) c.on_trigger_enter(*o);
                        else if (e.kind == Event::Stay) c.on_trigger_stay(*o);
                        else c.on_trigger_exit(*o);
                    });
            } else {
                // Built once and shared by the listeners of this side, so the collider's object
                // and the body's object get the same record.
                const Collision col = make_collision(*self, *other, e.contacts, side == 1);
                for (GameObject* go : targets)
                    deliver_to(go, [&](Component& c) {
                        if (e.kind == Event::Enter) c.on_collision_enter(col);
                        else if (e.kind == Event::Stay) c.on_collision_stay(col);
                        else c.on_collision_exit(col);
                    });
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Queries

namespace {

// A layer outside 0..31 matches no mask, not even kAllLayers, and is never used as a shift.
bool accept_collider(const Collider* c, uint32_t mask, bool triggers) {
    if (!c) return false;
    if (c->is_trigger && !triggers) return false;
    const int l = c->layer();
    return l >= 0 && l < 32 && ((mask >> l) & 1u);
}

// Serves two kinds of ray. Queries filter by mask and trigger setting; wheels set `layer`, which
// switches to the layer matrix, leaves out triggers and skips the wheel's own body.
struct RayCallback : btCollisionWorld::RayResultCallback {
    uint32_t mask = kAllLayers;
    bool triggers = true;
    const Rigidbody* ignore_body = nullptr;
    int layer = -1; // when set, the layer matrix row used instead of the mask
    bool all = false;
    RayCallback() {
        // The exact GJK cast: the default one can be centimetres off on large boxes.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    struct Hit {
        Collider* collider;
        float fraction;
        btVector3 normal;
    };
    Hit best{nullptr, 1, {0, 1, 0}};
    std::vector<Hit> hits;

    // A first sorting before the shape tests. A body passes as a whole, because its parts can lie
    // on different layers and are judged singly by accept.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == internal::kNone) return false;
        if (ignore_body && object_body(o) == ignore_body) return false;
        if (const Collider* c = object_collider(o)) return accept(c);
        return true;
    }
    bool accept(const Collider* c) const {
        if (layer >= 0)
            return c && !c->is_trigger && PhysicsWorld::layers_collide(layer, c->layer()) &&
                   (!ignore_body || !c->state() || c->state()->body != ignore_body);
        return accept_collider(c, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const btCollisionObject* o = r.m_collisionObject;
        Collider* c = o->getUserIndex() == internal::kBodyObject ? collider_of(o, index) : object_collider(o);
        if (!accept(c)) return m_closestHitFraction;
        const btVector3 n = normal_in_world ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return record(c, r.m_hitFraction, n, o);
    }
    btScalar record(Collider* c, float fraction, const btVector3& n, const btCollisionObject* o) {
        btCollisionWorld::LocalRayResult r(o, nullptr, n, fraction);
        // Keeps one entry per collider, the nearest. The closest fraction is left unchanged, so
        // hits further away are still collected.
        if (all) {
            auto it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.collider == c; });
            if (it == hits.end())
                hits.push_back({c, r.m_hitFraction, n});
            else if (r.m_hitFraction < it->fraction)
                *it = {c, r.m_hitFraction, n};
            return m_closestHitFraction;
        }
        // The closest fraction starts at 1, the end of the ray. When two hits are equally near,
        // the one recorded later wins.
        if (r.m_hitFraction <= m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = o;
            best = {c, r.m_hitFraction, n};
        }
        return m_closestHitFraction;
    }
};

/// The nearest hit of a ray on one shape, for shapes traced by the library.
struct SingleShapeRay : btCollisionWorld::RayResultCallback {
    // Real fractions run from 0 to 1, so 2 means that nothing was hit; ray_shape tests for a value
    // above 1.
    float fraction = 2;
    btVector3 normal{0, 1, 0};
    SingleShapeRay() { m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        if (r.m_hitFraction < fraction) {
            fraction = r.m_hitFraction;
            normal = normal_in_world ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            m_closestHitFraction = fraction;
        }
        return m_closestHitFraction;
    }
};

struct BroadRay : btBroadphaseRayCallback {
    std::vector<const btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

/// Ray (local origin `o`, unit direction `d`) against a box of half extents `h`:
/// the entry distance and face normal; false when it misses or, unless `inside_hits`,
/// starts inside (then it hits at 0, facing back along the ray).
bool ray_box(const btVector3& o, const btVector3& d, const btVector3& h, float max_t, float& t,
             btVector3& n, bool inside_hits = false) {
    // Narrows the stretch of the ray that lies between each pair of faces. What is left after
    // three axes is inside the box; if it becomes empty the ray misses.
    float t0 = -std::numeric_limits<float>::infinity(), t1 = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces never crosses them, so it either lies between them
        // throughout or misses. This also avoids dividing by almost zero.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        // For o = (-5,0,0), d = (1,0,0) and half extents of 1, a = 4 and b = 6. The ray enters at
        // 4 through the -x face, so the normal is (-1,0,0).
        float a = (-h[i] - o[i]) / d[i], b = (h[i] - o[i]) / d[i];
        float s = -1;
        // Travelling in the negative direction, the ray meets the positive face first, so the
        // distances and the sign are exchanged.
        if (a > b) {
            std::swap(a, b);
            s = 1;
        }
        // The last face entered is the one that counts, because the ray is outside the box until
        // it has passed all of them.
        if (a > t0) {
            t0 = a;
            axis = i;
            sign = s;
        }
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    if (inside_hits && t0 < 0 && t1 >= 0) {
        t = 0;
        n = -d;
        return true;
    }
    // A negative entry means that the ray starts inside the box or that the box lies behind it.
    // Both are misses at this point.
    if (axis < 0 || t0 < 0 || t0 > max_t) return false;
    t = t0;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

bool ray_sphere(const btVector3& o, const btVector3& d, float r, float max_t, float& t,
                btVector3& n, bool inside_hits = false) {
    // With a unit direction the quadratic reduces to t = -b - sqrt(b * b - c). From (-5,0,0) along
    // +x at radius 1, b = -5 and c = 24, so t = 5 - 1 = 4.
    const float b = o.dot(d);
    const float c = o.dot(o) - r * r;
    if (c < 0) { // starts inside
        if (!inside_hits) return false;
        t = 0;
        n = -d;
        return true;
    }
    const float disc = b * b - c;
    // A negative discriminant means the line passes by the sphere. Outside the sphere, a positive
    // b means that the ray is heading away from it.
    if (disc < 0 || b > 0) return false;
    t = -b - std::sqrt(disc);
    if (t < 0 || t > max_t) return false;
    n = (o + d * t) / r;
    return true;
}

/// A ray (world `from`, unit `d`, `length`) against one shape placed at `tr`: the
/// entry distance and the world normal there. Boxes and spheres are solved exactly
/// (with `inside_hits`, a start inside them hits at 0); other shapes go through the
/// library.
bool ray_shape(const btCollisionShape* shape, const btTransform& tr, const btCollisionObject* o,
               const btVector3& from, const btVector3& d, float length, bool inside_hits, float& t,
               btVector3& n) {
    const int type = shape->getShapeType();
    if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE) {
        // The ray is moved into the shape's frame, where the box or sphere is centred at the
        // origin. The transform only rotates and shifts, so distances stay the same and just the
        // normal has to be turned back.
        const btVector3 lo = tr.invXform(from);
        const btVector3 ld = tr.getBasis().transpose() * d;
        btVector3 ln;
        const bool hit =
            type == BOX_SHAPE_PROXYTYPE
                ? ray_box(lo, ld, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(),
                          length, t, ln, inside_hits)
                : ray_sphere(lo, ld, static_cast<const btSphereShape*>(shape)->getRadius(), length,
                             t, ln, inside_hits);
        if (hit) n = tr.getBasis() * ln;
        return hit;
    }
    if (type == EMPTY_SHAPE_PROXYTYPE) return false;
    SingleShapeRay single;
    // Tests this one shape and no other, so a part of a compound can be traced alone at its own
    // placement.
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), from + d * length),
                                    const_cast<btCollisionObject*>(o), shape, tr, single);
    if (single.fraction > 1) return false;
    t = single.fraction * length;
    n = single.normal;
    return true;
}

/// Whether the ray from `o` along `d` within `length` passes through the box (slabs).
bool ray_meets_box(const btVector3& o, const btVector3& d, float length, const btVector3& lo,
                   const btVector3& hi) {
    // The stretch is widened at both ends, so rounding cannot drop a part that the exact test
    // would hit. The answer true only means that the exact test is worth doing.
    float t0 = -kPartBoxMargin, t1 = length + kPartBoxMargin;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(d[a]) < 1e-12f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return false;
            continue;
        }
        const float inv = 1.0f / d[a];
        float near = (lo[a] - o[a]) * inv, far = (hi[a] - o[a]) * inv;
        if (near > far) std::swap(near, far);
        t0 = std::max(t0, near);
        t1 = std::min(t1, far);
        if (t0 > t1) return false;
    }
    return true;
}

struct BroadBox : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

} // namespace

// Common core of the ray queries. `dir` must have unit length and `length` be positive, since
// distances are divided by it. The callback comes as void* because RayCallback is known to this
// source alone.
void PhysicsWorld::trace(void* callback, const Vec3& origin, const Vec3& dir, float length) {
    auto& cb = *static_cast<RayCallback*>(callback);
    const btVector3 from = bt(origin), to = bt(origin + dir * length);
    auto& objects = w_->scratch;
    objects.clear();
    BroadRay br;
    br.out = &objects;
    const btVector3 d = bt(dir);
    for (int i = 0; i < 3; ++i) {
        // The broadphase reads these three values directly, so they must be filled in by hand
        // before the test. A zero component gets a huge inverse instead of a division by zero.
        br.m_rayDirectionInverse[i] = d[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1.0f / d[i];
        br.m_signs[i] = br.m_rayDirectionInverse[i] < 0;
    }
    br.m_lambda_max = length;
    w_->broadphase.rayTest(from, to, br);
    auto test = [&](Collider* c, const btCollisionShape* shape, const btTransform& tr, const btCollisionObject* o) {
        if (!c || !cb.accept(c)) return;
        float t;
        btVector3 n;
        // A ray that starts inside a box or sphere passes out of it unseen. Distances are stored
        // as fractions, which make_hit turns back.
        if (ray_shape(shape, tr, o, from, d, length, false, t, n)) cb.record(c, t / length, n, o);
    };
    // Copy: recording never touches the scratch list, but a nested query might.
    const std::vector<const btCollisionObject*> candidates = objects;
    for (const btCollisionObject* o : candidates) {
        if (!cb.needsCollision(const_cast<btBroadphaseProxy*>(o->getBroadphaseHandle()))) continue;
        if (Collider* c = object_collider(o)) {
            test(c, o->getCollisionShape(), o->getWorldTransform(), o);
        } else if (o->getUserIndex() == internal::kBodyObject) {
            const BodyState* s = static_cast<Rigidbody*>(o->getUserPointer())->state();
            // A body without solid parts has no compound and nothing to hit.
            if (!s || !s->compound) continue;
            // The ray in the body's frame, against each part's box first: a ray through a
            // tank's box meets one or two of its parts, and the exact test of the others
            // (their pose, their shape, their layer) is skipped.
            const btTransform& body = o->getWorldTransform();
            const btVector3 local_from = body.invXform(from);
            const btVector3 local_dir = body.getBasis().transpose() * d;
            // Should the boxes not match the parts in number, they are not used and each part gets
            // the exact test.
            const bool boxed = s->child_lo.size() == s->children.size();
            for (size_t i = 0; i < s->children.size(); ++i)
                if (Collider* c = s->children[i]) {
                    if (boxed && !ray_meets_box(local_from, local_dir, length, s->child_lo[i], s->child_hi[i]))
                        continue;
                    test(c, s->compound->getChildShape(static_cast<int>(i)),
                         body * s->compound->getChildTransform(static_cast<int>(i)), o);
                }
        }
    }
}

// Moves fast projectiles ahead of the Bullet step and stops them at the first solid thing on the
// way. It relies on pre_step for the velocities and leaves its finds in swept_ for
// gather_contacts.
void PhysicsWorld::sweep_projectiles(float dt) {
    swept_.clear();
    // How far any other moving body can go in this step widens the search box.
    float reach = 0;
    bool any = false;
    for (Rigidbody* rb : bodies_) {
        const BodyState* s = rb->state();
        if (!s || !s->body || !s->in_world || rb->is_kinematic) continue;
        if (rb->projectile) {
            any = true;
            continue;
        }
        // Only the largest movement is kept. It widens the search for every projectile alike, so a
        // target that is still outside the path but moving into it is found.
        reach = std::max(reach, static_cast<float>(s->body->getLinearVelocity().length()) * dt);
    }
    if (!any) return;
    auto& objects = w_->scratch;
    for (Rigidbody* rb : bodies_) {
        BodyState* s = rb->state();
        if (!rb->projectile || rb->is_kinematic || !s || !s->body || !s->in_world) continue;
        Collider* own = nullptr;
        for (Collider* c : s->children)
            if (c && !c->is_trigger) {
                // The first solid part represents the projectile; a projectile without one is not
                // swept.
                own = c;
                break;
            }
        if (!own) continue;
        // At 500 m/s and dt 0.02 this is 10 m, far more than the thickness of many things it could
        // meet.
        const btVector3 motion = s->body->getLinearVelocity() * dt;
        if (motion.length2() <= 0) continue;
        Vec3 centre;
        Quat unused;
        own->shape_pose(centre, unused);
        const Bounds own_box = own->bounds();
        // The projectile is treated roughly as a sphere with half its thinnest side as radius, so
        // a long shell is not stopped by its length.
        const float radius = std::min({own_box.extents.x, own_box.extents.y, own_box.extents.z});
        const btVector3 from = bt(centre);
        // Everything whose box meets the swept path, widened by the others' moves.
        const btVector3 margin(radius + reach, radius + reach, radius + reach);
        objects.clear();
        BroadBox box;
        box.out = &objects;
        btVector3 lo = from, hi = from;
        lo.setMin(from + motion);
        hi.setMax(from + motion);
        w_->broadphase.aabbTest(lo - margin, hi + margin, box);

        struct Best {
            Collider* c = nullptr;
            // Real fractions run from 0 to 1, so 2 stands for nothing met and any hit is nearer.
            float f = 2;
            btVector3 point, normal;
        } best;
        // Trigger volumes entered on the way, with the step fraction of their entry.
        std::vector<std::pair<Collider*, float>> entered;
        const Rigidbody* struck_body = nullptr; // the second pass: triggers of the body struck
        auto test = [&](Collider* c, const btCollisionShape* shape, const btTransform& tr,
                        const btCollisionObject* o, const btVector3& target_motion,
                        const btVector3& start) {
            if (!c || !may_touch(*own, *c)) return;
            if (struck_body && (!c->is_trigger || !c->state() || c->state()->body != struck_body))
                return;
            // In the frame of the collider, which moves by target_motion in this step.
            const btVector3 rel = motion - target_motion;
            const float rel_len = rel.length();
            if (rel_len <= 1e-9f) return;
            const btVector3 d = rel / rel_len;
            float t;
            btVector3 n;
            if (!ray_shape(shape, tr, o, start, d, rel_len + radius, true, t, n)) return;
            // The ray follows the centre but the front arrives a radius earlier. With t = 6,
            // radius 0.5 and a path of 10 the fraction is 0.55. A start already in contact would
            // be negative and is clamped to 0.
            const float f = std::clamp((t - radius) / rel_len, 0.0f, 1.0f);
            // Triggers do not stop the projectile. They are noted with their fraction, and the
            // caller decides whether it got that far.
            if (c->is_trigger) {
                entered.emplace_back(c, f);
                return;
            }
            // A tie goes to the lower serial, so the result does not depend on the order of the
            // broadphase. The hit point is shifted by the target's movement up to that moment,
            // which brings it back into world space.
            if (f < best.f || (f == best.f && best.c && c->serial() < best.c->serial()))
                best = {c, f, start + d * t + target_motion * f, n};
        };
        auto visit = [&](const btVector3& start) {
            // Copied for the same reason as in trace, as the list is shared.
            const std::vector<const btCollisionObject*> candidates = objects;
            for (const btCollisionObject* o : candidates) {
                // The projectile's own body is skipped. Its trigger objects are separate, and
                // may_touch rejects them as having the same owner.
                if (o->getUserIndex() == internal::kNone || o == s->body) continue;
                Rigidbody* other = object_body(o);
                btVector3 target_motion(0, 0, 0);
                // Other projectiles count where they stand; kinematic bodies only move
                // between steps.
                if (other && !other->is_kinematic && !other->projectile && other->state() &&
                    other->state()->body)
                    target_motion = other->state()->body->getLinearVelocity() * dt;
                if (Collider* c = object_collider(o)) {
                    test(c, o->getCollisionShape(), o->getWorldTransform(), o, target_motion,
                         start);
                } else if (o->getUserIndex() == internal::kBodyObject) {
                    const BodyState* os = other ? other->state() : nullptr;
                    if (!os || !os->compound) continue;
                    for (size_t i = 0; i < os->children.size(); ++i)
                        if (Collider* c = os->children[i])
                            test(c, os->compound->getChildShape(static_cast<int>(i)),
                                 o->getWorldTransform() *
                                     os->compound->getChildTransform(static_cast<int>(i)),
                                 o, target_motion, start);
                }
            }
        };
        visit(from);
        // Triggers behind the solid hit were not reached and are left out. With nothing hit,
        // best.f is 2 and all those found on the way count.
        for (const auto& [c, f] : entered)
            if (f <= best.f) swept_.push_back({Ref<Collider>(own), Ref<Collider>(c), {}, true});
        entered.clear();
        if (!best.c) continue;
        // Stop against it: the projectile's centre goes to where it first touches.
        const btVector3 stop = from + motion * best.f;
        btTransform tr = s->body->getWorldTransform();
        // The body is moved by the same amount as the collider's centre, because its origin is the
        // centre of mass and need not coincide with that centre.
        tr.setOrigin(tr.getOrigin() + motion * best.f);
        s->body->setWorldTransform(tr);
        s->body->setInterpolationWorldTransform(tr);
        // Stops Bullet from carrying it onward in the same step. The speed of impact survives in
        // pre_v, from which the collision's relative velocity is taken.
        s->body->setLinearVelocity(btVector3(0, 0, 0));
        ContactPoint cp;
        cp.point = internal::zk(best.point);
        cp.normal = normalized(internal::zk(best.normal)); // out of the collider met
        cp.separation = 0;
        cp.this_collider = own;
        cp.other_collider = best.c;
        swept_.push_back({Ref<Collider>(own), Ref<Collider>(best.c), cp, false});
        // The blow carries one step's travel into the body struck: trigger volumes of
        // that body within it (its crew stations) are entered too.
        struck_body = best.c->state() ? best.c->state()->body : nullptr;
        // Static things have no body and so no triggers that belong to one.
        if (!struck_body) continue;
        objects.clear();
        // The second search covers one whole step's motion from the stopping point, since the
        // first box need not reach that far.
        lo = hi = stop;
        lo.setMin(stop + motion);
        hi.setMax(stop + motion);
        w_->broadphase.aabbTest(lo - margin, hi + margin, box);
        // With struck_body set, the test lets through only triggers of that body, so the solid hit
        // in best stays as it is. A trigger found in both passes is merged by gather_contacts.
        visit(stop);
        for (const auto& [c, f] : entered)
            swept_.push_back({Ref<Collider>(own), Ref<Collider>(c), {}, true});
    }
}

namespace {
// An explicit Ignore or Collide overrides the global setting, which counts for UseGlobal alone.
bool use_triggers(QueryTriggers q) {
    return q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && PhysicsWorld::queries_hit_triggers);
}

// `length` must be the one the fraction was measured with, or the point lands in the wrong place.
RaycastHit make_hit(Collider* c, float fraction, const btVector3& normal, const Vec3& origin, const Vec3& dir,
                    float length) {
    RaycastHit h;
    h.collider = c;
    h.rigidbody = c->state() ? c->state()->body : nullptr;
    h.distance = fraction * length;
    h.point = origin + dir * h.distance;
    h.normal = normalized(internal::zk(normal));
    return h;
}
} // namespace

float PhysicsWorld::ray_length(const Vec3& origin, float max_distance) const {
    if (std::isfinite(max_distance)) return max_distance;
    // "Unlimited" means as far as anything in the world reaches.
    btVector3 lo, hi;
    w_->broadphase.getBroadphaseAabb(lo, hi);
    const Vec3 c = (internal::zk(lo) + internal::zk(hi)) * 0.5f;
    // Half the diagonal of the world's bounds plus the distance to their centre reaches past
    // everything. Bounds 6 by 0 by 8 with the origin 10 from the centre give 5 + 10 + 1 = 16.
    const float length = glm::length(internal::zk(hi) - internal::zk(lo)) * 0.5f + glm::length(origin - c) + 1.0f;
    return std::isfinite(length) ? length : 1e6f;
}

// Only the structure is brought up to date here. Transforms moved since the last step are seen
// after sync_transforms or the next step.
bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float max_distance,
                           uint32_t layer_mask, QueryTriggers triggers) {
    sync_structure();
    const Vec3 dir = normalized(direction);
    // Written as a negation so that NaN is turned away together with zero and negative distances.
    if (dir == Vec3(0) || !(max_distance > 0)) return false;
    const float length = ray_length(origin, max_distance);
    RayCallback cb;
    cb.mask = layer_mask;
    cb.triggers = use_triggers(triggers);
    trace(&cb, origin, dir, length);
    if (!cb.best.collider) return false;
    if (hit) *hit = make_hit(cb.best.collider, cb.best.fraction, cb.best.normal, origin, dir, length);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::raycast_all(const Vec3& origin, const Vec3& direction, float max_distance,
                                                  uint32_t layer_mask, QueryTriggers triggers) {
    sync_structure();
    std::vector<RaycastHit> out;
    const Vec3 dir = normalized(direction);
    if (dir == Vec3(0) || !(max_distance > 0)) return out;
    const float length = ray_length(origin, max_distance);
    RayCallback cb;
    // Makes the callback keep the nearest hit of each collider instead of the single nearest one.
    cb.all = true;
    cb.mask = layer_mask;
    cb.triggers = use_triggers(triggers);
    trace(&cb, origin, dir, length);
    for (auto& h : cb.hits) out.push_back(make_hit(h.collider, h.fraction, h.normal, origin, dir, length));
    // Equal distances are ordered by serial, so the result does not depend on the order of the
    // broadphase.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider->serial() < b.collider->serial();
    });
    return out;
}

// Called from within the step, where sync_structure has already run, so it does not sync again.
// The direction is used as given and must have unit length.
bool PhysicsWorld::wheel_raycast(const Vec3& origin, const Vec3& direction, float length,
                                 const Rigidbody* ignore_body, int layer, RaycastHit& hit) {
    RayCallback cb;
    // The clamp guarantees a layer of 0 or more, which is what switches the callback from the mask
    // to the layer matrix.
    cb.layer = std::clamp(layer, 0, 31);
    cb.ignore_body = ignore_body;
    cb.triggers = false;
    trace(&cb, origin, direction, length);
    if (!cb.best.collider) return false;
    hit = make_hit(cb.best.collider, cb.best.fraction, cb.best.normal, origin, direction, length);
    return true;
}

// Finds the distance from the sphere's centre to the collider's surface, 0 when it lies inside a
// solid shape. `distance` is written only when the result is true.
bool PhysicsWorld::shape_overlaps_sphere(const Collider& c, const Vec3& center, float radius, float& distance) const {
    const ColliderState* s = c.state();
    if (!s || !s->shape) return false;
    const btTransform tr = internal::shape_world_transform(c);
    // In the shape's own frame a box is aligned with the axes, so the tests below become simple.
    const btVector3 p = tr.invXform(bt(center));
    const btCollisionShape* shape = s->shape;
    float d = std::numeric_limits<float>::infinity();
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        // Clamping gives the nearest point of the box. With half extents of 1 and p = (3,0,0) it
        // is (1,0,0), at a distance of 2; a point inside clamps to itself and gives 0.
        const btVector3 q(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                          std::clamp(p.z(), -h.z(), h.z()));
        d = (p - q).length();
        break;
    }
    case SPHERE_SHAPE_PROXYTYPE:
        d = std::max(0.0f, p.length() - static_cast<const btSphereShape*>(shape)->getRadius());
        break;
    case CAPSULE_SHAPE_PROXYTYPE: {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        d = std::max(0.0f, segment_point_distance(p, cap->getHalfHeight(), cap->getUpAxis()) - cap->getRadius());
        break;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case TERRAIN_SHAPE_PROXYTYPE: {
        // Grow the searched box from small: a triangle nearer than the best found so
        // far must cross a box of that half size, so most queries stay tiny.
        NearestTriangle cb;
        cb.p = p;
        // For a radius of 3 the half size goes 0.5, 1.25, 3 and stops there at the latest.
        float half = std::min(radius, 0.5f);
        for (;;) {
            const btVector3 e(half, half, half);
            static_cast<const btConcaveShape*>(shape)->processAllTriangles(&cb, p - e, p + e);
            // A triangle found at a distance beyond the box is not proven to be the nearest, as a
            // closer one may lie outside a box corner-wise search so far; the box grows until it
            // covers the best distance.
            if (cb.best <= half || half >= radius) break;
            half = std::min(radius, half * 2.5f);
        }
        // Meshes and terrain are surfaces, so a centre enclosed by a mesh still gets the distance
        // to its nearest triangle rather than 0.
        d = cb.best;
        break;
    }
    case EMPTY_SHAPE_PROXYTYPE: return false;
    default: {
        if (!shape->isConvex()) return false;
        btSphereShape point(radius);
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector gjk(&point, static_cast<const btConvexShape*>(shape), &simplex, &epa);
        btGjkPairDetector::ClosestPointInput in;
        in.m_transformA = btTransform(btQuaternion::getIdentity(), p);
        in.m_transformB = btTransform::getIdentity();
        btPointCollector out;
        gjk.getClosestPoints(in, out, nullptr);
        if (!out.m_hasResult) return false;
        // GJK measures between the two surfaces, so adding the radius gives the distance from the
        // centre. A sphere of radius 2 overlapping by 0.5 yields -0.5 + 2 = 1.5. A centre inside
        // the shape would come out negative and is raised to 0.
        d = std::max(0.0f, out.m_distance + radius);
        break;
    }
    }
    // The negated test also rejects NaN and the infinite distance left when no triangle was found.
    if (!(d <= radius)) return false;
    distance = d;
    return true;
}

// Fills `out` with the colliders met, nearest first. The old content is cleared even when the
// radius is refused, so a reused vector never shows stale results.
size_t PhysicsWorld::overlap_sphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                                    uint32_t layer_mask, QueryTriggers triggers) {
    sync_structure();
    out.clear();
    // Radius 0 is allowed and tests a point; negative values and NaN find nothing.
    if (!(radius >= 0)) return 0;
    const bool with_triggers = use_triggers(triggers);
    auto& objects = w_->scratch;
    objects.clear();
    CollectObjects cb;
    cb.out = &objects;
    const btVector3 e(radius, radius, radius);
    // This compares boxes only and also returns things beside the sphere, which
    // shape_overlaps_sphere then removes.
    w_->broadphase.aabbTest(bt(center) - e, bt(center) + e, cb);
    struct Found {
        float d;
        Collider* c;
    };
    std::vector<Found> found;
    auto consider = [&](Collider* c) {
        if (!accept_collider(c, layer_mask, with_triggers)) return;
        float d;
        if (shape_overlaps_sphere(*c, center, radius, d)) found.push_back({d, c});
    };
    for (const btCollisionObject* o : objects) {
        if (Collider* c = object_collider(o)) {
            consider(c);
        } else if (o->getUserIndex() == internal::kBodyObject) {
            const BodyState* s = static_cast<Rigidbody*>(o->getUserPointer())->state();
            // `children` holds the solid parts; a body's triggers arrive as objects of their own.
            // Detached parts leave null slots, which are passed over.
            if (s)
                for (Collider* c : s->children)
                    if (c) consider(c);
        }
    }
    // Equal distances are common, since a centre inside several shapes gives 0 for each. The
    // serial keeps their order stable.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.d != b.d ? a.d < b.d : a.c->serial() < b.c->serial();
    });
    for (const Found& f : found) out.push_back(f.c);
    return out.size();
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(const Vec3& center, float radius, uint32_t layer_mask,
                                                    QueryTriggers triggers) {
    std::vector<Collider*> out;
    overlap_sphere(center, radius, out, layer_mask, triggers);
    return out;
}

// ---------------------------------------------------------------------------
// Records

Transform* Collision::transform() const { return body_object ? &body_object->transform() : nullptr; }
GameObject* RaycastHit::game_object() const { return collider ? &collider->game_object() : nullptr; }
// An empty hit has neither body nor collider and gives null, which transform() passes on.
GameObject* RaycastHit::body_object() const {
    if (rigidbody) return &rigidbody->game_object();
    return game_object();
}
Transform* RaycastHit::transform() const {
    GameObject* g = body_object();
    return g ? &g->transform() : nullptr;
}

} // namespace zk

/*
 * Gathers pushes on a body between fixed steps and answers questions about its motion and mass.
 * Forces, torques and blasts end up in four world-space sums: linear and angular impulses, which
 * still depend on mass and inertia, and plain velocity changes, which do not.
 * pending_velocity_change turns the sums into one linear and one angular change without clearing
 * them. Enabling and disabling registers the body with the physics world and removes it. The
 * Bullet side sits in a BodyState that may be absent, so methods that use it check first and
 * either fall back to an estimate or do nothing.
 */
#include "engine/physics/rigidbody.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/internal.hpp"
#include "engine/physics/physics_world.hpp"

namespace zk {

ZK_REFLECT_NAMED(Rigidbody, Component, "Rigidbody") {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angular_drag)
        .field("useGravity", &Rigidbody::use_gravity)
        .field("isKinematic", &Rigidbody::is_kinematic)
        .field("freezeRotation", &Rigidbody::freeze_rotation)
        .field("automaticCenterOfMass", &Rigidbody::automatic_center_of_mass)
        .field("centerOfMass", &Rigidbody::center_of_mass)
        .field("maxAngularVelocity", &Rigidbody::max_angular_velocity)
        .field("continuous", &Rigidbody::continuous)
        .field("projectile", &Rigidbody::projectile)
        .field("velocity", &Rigidbody::velocity)
        .field("angularVelocity", &Rigidbody::angular_velocity)
        .field("isSleeping", &Rigidbody::sleeping);
}

namespace internal {
// A Bullet rigid body only points at its collision shape and does not delete it, so the shapes are
// freed here, after the body that may refer to them.
BodyState::~BodyState() {
    delete body;
    delete compound;
    delete empty;
}
} // namespace internal

Rigidbody::Rigidbody() = default;
// Copies settings and velocities only. The Bullet state, the gathered pushes and the sleeping flag
// start at their defaults, so two components do not share one simulated body.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o), mass(o.mass), drag(o.drag), angular_drag(o.angular_drag), use_gravity(o.use_gravity),
      is_kinematic(o.is_kinematic), freeze_rotation(o.freeze_rotation),
      automatic_center_of_mass(o.automatic_center_of_mass), center_of_mass(o.center_of_mass),
      max_angular_velocity(o.max_angular_velocity), continuous(o.continuous),
      projectile(o.projectile), velocity(o.velocity), angular_velocity(o.angular_velocity) {}
Rigidbody::~Rigidbody() = default;

void Rigidbody::on_enable() {
    if (Engine* e = engine()) e->subsystem<PhysicsWorld>().add(*this);
}

void Rigidbody::on_disable() {
    if (Engine* e = engine())
        if (auto* w = e->find_subsystem<PhysicsWorld>()) w->remove(*this);
    // Pushes gathered for a step it will not take are dropped: a body enabled again
    // (a pooled shell) starts without them.
    impulse_ = angular_impulse_ = dv_ = dw_ = Vec3(0);
    pending_ = wake_ = false;
}

void Rigidbody::set_velocity(const Vec3& v) { velocity = v; }
void Rigidbody::set_angular_velocity(const Vec3& w) { angular_velocity = w; }
Vec3 Rigidbody::local_velocity() const { return transform().inverse_transform_direction(velocity); }

namespace {
// Without a running engine the step counts as 0.02 s.
float step_length() {
    Engine* e = Engine::current_or_null();
    return e ? e->time.fixed_delta_time : 0.02f;
}
} // namespace

// Force and Acceleration act over one step, so they are scaled by its length; the other two modes
// are added whole. With mass 2 and a 0.02 s step, a Force of 10 adds an impulse of 0.2, later a
// change of 0.1 m/s, while an Acceleration of 10 gives 0.2 m/s at any mass.
void Rigidbody::add_force(const Vec3& f, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force: impulse_ += f * step_length(); break;
    case ForceMode::Impulse: impulse_ += f; break;
    case ForceMode::Acceleration: dv_ += f * step_length(); break;
    case ForceMode::VelocityChange: dv_ += f; break;
    }
    pending_ = true;
}

void Rigidbody::add_relative_force(const Vec3& f, ForceMode mode) {
    add_force(transform().transform_direction(f), mode);
}

void Rigidbody::add_torque(const Vec3& t, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force: angular_impulse_ += t * step_length(); break;
    case ForceMode::Impulse: angular_impulse_ += t; break;
    case ForceMode::Acceleration: dw_ += t * step_length(); break;
    case ForceMode::VelocityChange: dw_ += t; break;
    }
    pending_ = true;
}

void Rigidbody::add_relative_torque(const Vec3& t, ForceMode mode) {
    add_torque(transform().transform_direction(t), mode);
}

void Rigidbody::add_force_at_position(const Vec3& f, const Vec3& position, ForceMode mode) {
    add_force(f, mode);
    // The turning part, converted like the force: per mass for the mass-free modes.
    const Vec3 r = position - world_center_of_mass();
    // The lever arm runs from the centre of mass, so a push through that point gives no turn.
    const Vec3 t = cross(r, f);
    switch (mode) {
    case ForceMode::Force: angular_impulse_ += t * step_length(); break;
    case ForceMode::Impulse: angular_impulse_ += t; break;
    // The turn goes into the angular impulse, which is later multiplied by the inverse inertia, so
    // the mass-free modes need the mass put in first.
    case ForceMode::Acceleration: angular_impulse_ += t * (mass * step_length()); break;
    case ForceMode::VelocityChange: angular_impulse_ += t * mass; break;
    }
}

void Rigidbody::add_impulse_at(const Vec3& impulse, const Vec3& point) {
    impulse_ += impulse;
    angular_impulse_ += cross(point - world_center_of_mass(), impulse);
    pending_ = true;
}

void Rigidbody::add_explosion_force(float force, const Vec3& position, float radius, float upwards_modifier,
                                    ForceMode mode) {
    Bounds b;
    bool have_bounds = false;
    // Bullet's bounds are used only while the body is in the world; otherwise the distance is
    // taken to the centre of mass.
    if (auto* s = state(); s && s->body && s->in_world) {
        btVector3 lo, hi;
        s->body->getAabb(lo, hi);
        const Vec3 a = internal::zk(lo), c = internal::zk(hi);
        b = {(a + c) * 0.5f, (c - a) * 0.5f};
        have_bounds = true;
    }
    const Vec3 com = world_center_of_mass();
    const float dist = have_bounds ? std::sqrt(b.sqr_distance(position)) : distance(position, com);
    if (radius > 0 && dist > radius) return;
    // At distance 4 with radius 10 the factor is 0.6, so a force of 100 pushes with 60.
    const float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
    Vec3 dir = com - (position - Vec3(0, upwards_modifier, 0));
    dir = normalized(dir);
    // A centre of mass exactly on the lowered blast point gives no direction, so the push goes
    // straight up.
    if (dir == Vec3(0)) dir = kUp;
    add_force(dir * (force * falloff), mode);
}

Vec3 Rigidbody::world_center_of_mass() const {
    // A built centre counts only while the state is not dirty; until then the field stands in.
    // Either is rotated and moved, but not scaled, into the world.
    const Vec3 com = state() && !state()->dirty ? state()->com : center_of_mass;
    const Transform& t = transform();
    return t.position() + t.rotation() * com;
}

Vec3 Rigidbody::get_point_velocity(const Vec3& p) const {
    // Spinning at (0, 2, 0), a point 3 m along x from the centre of mass adds (0, 0, -6) to the
    // linear velocity.
    return velocity + cross(angular_velocity, p - world_center_of_mass());
}

Vec3 Rigidbody::get_relative_point_velocity(const Vec3& local) const {
    return get_point_velocity(transform().transform_point(local));
}

void Rigidbody::set_center_of_mass(const Vec3& local) {
    automatic_center_of_mass = false;
    center_of_mass = local;
}

void Rigidbody::reset_center_of_mass() { automatic_center_of_mass = true; }

// Before the state exists, this is the inertia of a solid unit cube, mass / 6 on each axis.
Vec3 Rigidbody::inertia_tensor() const { return state() ? state()->inertia : Vec3(mass / 6.0f); }

bool Rigidbody::is_sleeping() const {
    auto* s = state();
    return s && s->body && s->in_world && !s->body->isActive() && !is_kinematic;
}

void Rigidbody::sleep() {
    if (auto* s = state(); s && s->body && !is_kinematic) {
        s->body->setActivationState(ISLAND_SLEEPING);
        s->body->setLinearVelocity(btVector3(0, 0, 0));
        s->body->setAngularVelocity(btVector3(0, 0, 0));
        // The fields and the synced copies are zeroed along with Bullet's velocities so that all
        // of them agree.
        velocity = angular_velocity = s->synced_v = s->synced_w = Vec3(0);
        sleeping = true;
    }
}

void Rigidbody::wake_up() {
    wake_ = true;
    if (auto* s = state(); s && s->body) s->body->activate(true);
    sleeping = false;
}

void Rigidbody::move_position(const Vec3& p) { transform().set_position(p); }
void Rigidbody::move_rotation(const Quat& q) { transform().set_rotation(q); }

Vec3 Rigidbody::to_angular_change(const Vec3& j) const {
    if (is_kinematic || freeze_rotation) return Vec3(0);
    auto* s = state();
    if (s && s->body) return internal::zk(s->body->getInvInertiaTensorWorld() * internal::bt(j));
    // Not built yet: a unit-cube estimate in world axes.
    return j * (6.0f / std::max(mass, 1e-6f));
}

void Rigidbody::pending_velocity_change(Vec3& dv, Vec3& dw) const {
    if (is_kinematic) {
        dv = dw = Vec3(0);
        return;
    }
    // An impulse of 4 on mass 2 plus a gathered change of 1 gives 3 m/s.
    dv = impulse_ / std::max(mass, 1e-6f) + dv_;
    // Frozen rotation has to drop both parts: to_angular_change zeroes the impulse part, and the
    // plain change is left out here.
    dw = to_angular_change(angular_impulse_) + (freeze_rotation ? Vec3(0) : dw_);
}

} // namespace zk

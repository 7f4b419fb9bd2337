/*
 * Simulates a wheel in two passes per fixed step. The suspension pass casts a ray, stores the
 * contact and its load in hit_, and pushes the body up; the friction pass then reads that load to
 * limit the grip, so it must run after the suspension. Both act on the body only by gathering
 * impulses on the Rigidbody. Wheel spin is kept here in omega_, from which rpm and the visual spin
 * angle follow.
 */
#include "engine/physics/wheel_collider.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/internal.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

#include <cmath>

namespace zk {

void WheelFrictionCurve::describe(RecordBuilder<WheelFrictionCurve>& r) {
    r.field("extremumSlip", &WheelFrictionCurve::extremum_slip)
        .field("extremumValue", &WheelFrictionCurve::extremum_value)
        .field("asymptoteSlip", &WheelFrictionCurve::asymptote_slip)
        .field("asymptoteValue", &WheelFrictionCurve::asymptote_value)
        .field("stiffness", &WheelFrictionCurve::stiffness);
}

void JointSpring::describe(RecordBuilder<JointSpring>& r) {
    r.field("spring", &JointSpring::spring)
        .field("damper", &JointSpring::damper)
        .field("targetPosition", &JointSpring::target_position);
}

ZK_REFLECT_NAMED(WheelCollider, Component, "WheelCollider") {
    t.field("mass", &WheelCollider::mass)
        .field("radius", &WheelCollider::radius)
        .field("wheelDampingRate", &WheelCollider::wheel_damping_rate)
        .field("suspensionDistance", &WheelCollider::suspension_distance)
        .field("forceAppPointDistance", &WheelCollider::force_app_point_distance)
        .field("center", &WheelCollider::center)
        .field("suspensionSpring", &WheelCollider::suspension_spring)
        .field("forwardFriction", &WheelCollider::forward_friction)
        .field("sidewaysFriction", &WheelCollider::sideways_friction)
        .field("motorTorque", &WheelCollider::motor_torque)
        .field("brakeTorque", &WheelCollider::brake_torque)
        .field("steerAngle", &WheelCollider::steer_angle)
        .field("rpm", &WheelCollider::rpm)
        .field("isGrounded", &WheelCollider::is_grounded)
        .field("sprungMass", &WheelCollider::sprung_mass);
}

// With the default curve, slip 0.2 gives 0.5, slip 0.6 gives 1 - 0.5 * 0.2 / 0.4 = 0.75, and slip
// 2 gives 0.5. The middle branch cannot divide by zero, since it is reached only when
// asymptote_slip exceeds extremum_slip. A negative result becomes 0.
float WheelFrictionCurve::evaluate(float slip) const {
    const float s = std::abs(slip);
    float v;
    if (s <= extremum_slip)
        v = extremum_slip > 0 ? extremum_value * s / extremum_slip : extremum_value;
    else if (s < asymptote_slip)
        v = extremum_value + (asymptote_value - extremum_value) * (s - extremum_slip) / (asymptote_slip - extremum_slip);
    else
        v = asymptote_value;
    return std::max(0.0f, v * stiffness);
}

// Copies settings and inputs only; contact, spin and the cached body start fresh, and the body is
// looked up again on enable.
WheelCollider::WheelCollider(const WheelCollider& o)
    : Component(o), mass(o.mass), radius(o.radius), wheel_damping_rate(o.wheel_damping_rate),
      suspension_distance(o.suspension_distance), force_app_point_distance(o.force_app_point_distance),
      center(o.center), suspension_spring(o.suspension_spring), forward_friction(o.forward_friction),
      sideways_friction(o.sideways_friction), motor_torque(o.motor_torque), brake_torque(o.brake_torque),
      steer_angle(o.steer_angle) {}

Rigidbody* WheelCollider::attached_rigidbody() const { return body_.get(); }

void WheelCollider::on_enable() {
    body_ = game_object().get_component_in_parent<Rigidbody>();
    // Hangs fully extended until the first step measures the ground.
    extension_ = suspension_distance;
    if (Engine* e = engine()) e->subsystem<PhysicsWorld>().add(*this);
}

void WheelCollider::on_disable() {
    is_grounded = false;
    if (Engine* e = engine())
        if (auto* w = e->find_subsystem<PhysicsWorld>()) w->remove(*this);
}

// Leaves `hit` untouched when airborne. The collider is read again through its reference, and if
// that is null the result is false although `hit` has been filled.
bool WheelCollider::get_ground_hit(WheelHit& hit) const {
    if (!is_grounded) return false;
    hit = hit_;
    hit.collider = hit_collider_.get();
    return hit.collider != nullptr;
}

void WheelCollider::get_world_pose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    const Vec3 top = t.transform_point(center);
    position = top - t.up() * extension_;
    // The rightmost turn applies first: the wheel spins about its axle, then steers, then follows
    // the object.
    rotation = t.rotation() * angle_axis(steer_angle, kUp) * angle_axis(spin_angle_, kRight);
}

namespace {
// Solid disc, m * r^2 / 2: 20 kg at 0.5 m gives 2.5. The floor keeps later divisions finite.
float inertia_of(const WheelCollider& w) { return std::max(1e-4f, 0.5f * w.mass * w.radius * w.radius); }

/// Spins a wheel that touches nothing: motor, brake and its own damping.
float free_spin(const WheelCollider& w, float omega, float dt) {
    const float inertia = inertia_of(w);
    omega += w.motor_torque * dt / inertia;
    // Brake and damping together give the most speed that can be lost in this step, and
    // move_towards stops at zero, so they cannot reverse the wheel. At 10 rad/s with brake 50,
    // damping 0.25, inertia 2.5 and dt 0.02, the loss is 52.5 * 0.02 / 2.5 = 0.42 rad/s.
    const float stop = (std::abs(w.brake_torque) + w.wheel_damping_rate * std::abs(omega)) * dt / inertia;
    return move_towards(omega, 0.0f, stop);
}

/// Effective mass of a body at an offset along a direction (one wheel's share).
/// One wheel's share of the body's mass. Every grounded wheel takes its share, so
/// together they cancel a sliding motion of the whole body in one step.
float mass_share(const Rigidbody& rb, int share) {
    return std::max(rb.mass, 1e-6f) / static_cast<float>(std::max(1, share));
}
} // namespace

void WheelCollider::step_suspension(float dt, int wheels_on_body) {
    if (!body_) body_ = game_object().get_component_in_parent<Rigidbody>(); // added after the wheel
    Rigidbody* rb = body_.get();
    PhysicsWorld* world = engine() ? engine()->find_subsystem<PhysicsWorld>() : nullptr;
    // Cleared before the early returns, so each of them leaves the wheel airborne.
    is_grounded = false;
    hit_collider_ = nullptr;
    if (!rb || !rb->is_active_and_enabled() || !world) {
        extension_ = suspension_distance;
        omega_ = free_spin(*this, omega_, dt);
        return;
    }
    sprung_mass = rb->mass / static_cast<float>(std::max(1, wheels_on_body));
    const Transform& t = transform();
    const Vec3 up = t.up();
    const Vec3 top = t.transform_point(center);
    const float travel = std::max(0.0f, suspension_distance);
    RaycastHit hit;
    // The ray reaches the lowest point of the extended wheel. With travel 0.3 and radius 0.5 it is
    // 0.8 long; a hit at 0.65 gives an extension of 0.15 and a compression of 0.15.
    if (!world->wheel_raycast(top, -up, travel + radius, rb, game_object().layer, hit)) {
        extension_ = travel;
        compression_ = 0;
        return;
    }
    is_grounded = true;
    hit_collider_ = hit.collider;
    extension_ = clamp(hit.distance - radius, 0.0f, travel);
    // Compression may pass the full travel when the ground rises above the wheel's top.
    const float compression = travel - (hit.distance - radius);
    Vec3 ground_v(0);
    if (hit.rigidbody) ground_v = hit.rigidbody->get_point_velocity(hit.point);
    // Positive while body and ground approach each other, so the damper adds force on compression
    // and takes it away on rebound. Ground motion is subtracted so that riding on a moving body
    // does not count.
    const float closing = -dot(rb->get_point_velocity(hit.point) - ground_v, up);
    const Vec3 g = world->gravity();
    // The wheel's share of the weight along the suspension. Adding it makes the spring settle at
    // the target instead of sagging below it.
    const float load = rb->use_gravity ? sprung_mass * std::max(0.0f, -dot(g, up)) : 0.0f;
    const float target = clamp01(suspension_spring.target_position) * travel;
    float force = load + suspension_spring.spring * (compression - target) + suspension_spring.damper * closing;
    // For 300 kg under 9.81 gravity the load is 2943 N. Compressed 0.02 past the target, a 35000
    // spring adds 700, giving 3643 N. The clamp keeps the suspension from pulling the body down.
    force = std::max(0.0f, force);
    compression_ = compression;
    hit_.point = hit.point;
    hit_.normal = hit.normal;
    hit_.force = force;
    hit_.collider = hit.collider;
    const Vec3 at = hit.point + up * force_app_point_distance;
    const Vec3 impulse = up * (force * dt);
    rb->add_impulse_at(impulse, at);
    // The ground body gets the opposite push, unless it is kinematic or is the wheel's own body.
    if (hit.rigidbody && hit.rigidbody != rb && !hit.rigidbody->is_kinematic) hit.rigidbody->add_impulse_at(-impulse, hit.point);
}

void WheelCollider::step_friction(float dt, int grounded_on_body) {
    Rigidbody* rb = body_.get();
    const float inertia = inertia_of(*this);
    if (!is_grounded || !rb) {
        hit_.forward_slip = hit_.sideways_slip = 0;
        omega_ = free_spin(*this, omega_, dt);
        rpm = omega_ * 60.0f / (2 * kPi);
        // Wrapping keeps the angle small, so float precision does not fade as the wheel turns.
        spin_angle_ = wrap_degrees(spin_angle_ + omega_ * dt * kRad2Deg);
        return;
    }
    const Transform& t = transform();
    const Vec3 n = hit_.normal;
    Vec3 fwd = t.rotation() * (angle_axis(steer_angle, kUp) * kForward);
    fwd = normalized(project_on_plane(fwd, n));
    // A steered direction parallel to the ground normal projects to nothing, so the unsteered
    // forward is tried.
    if (fwd == Vec3(0)) fwd = normalized(project_on_plane(t.forward(), n));
    // With n = +y and fwd = +z this gives +x, so positive sideways slip points right.
    const Vec3 side = normalized(cross(n, fwd));
    hit_.forward_dir = fwd;
    hit_.sideways_dir = side;
    const Vec3 p = hit_.point;

    // The contact's velocity as it will be at the start of the step: what the body
    // has, plus everything gathered so far (suspensions, torques) and gravity.
    const internal::BodyState* bs = rb->state();
    // Without a body state there are no velocities to work from, so this step adds no grip and
    // leaves the spin as it was.
    if (!bs) return;
    const Vec3 r = p - rb->world_center_of_mass();
    Vec3 v = bs->wheel_v + cross(bs->wheel_w, r);
    Collider* ground = hit_collider_.get();
    Rigidbody* ground_body = ground ? ground->attached_rigidbody() : nullptr;
    if (ground_body && ground_body != rb) v -= ground_body->get_point_velocity(p);
    const float v_long = dot(v, fwd);
    const float v_lat = dot(v, side);
    const float load = std::max(0.0f, hit_.force);
    const float rr = std::max(1e-3f, radius);

    // Along the rolling direction: first assume the wheel rolls without slipping;
    // wheel and body then move as one (the wheel's inertia adds to the body's share).
    const float m_long = mass_share(*rb, grounded_on_body);
    // The wheel's inertia expressed as a mass at the rim: 2.5 / 0.25 = 10 kg.
    const float a = inertia / (rr * rr);
    const float combined = m_long + a;
    // Shared speed from the momentum of body share and rim plus the motor's push. With 300 kg and
    // 10 kg both at 10 m/s, a torque of 310, radius 0.5 and dt 0.02, u is 10.04 and the ground
    // impulse 300 * 0.04 = 12 N s.
    float u = (m_long * v_long + a * omega_ * rr + motor_torque * dt / rr) / combined;
    const float brake_dv = std::abs(brake_torque) * dt / (rr * combined);
    // A brake able to remove more than the present speed stops the wheel at exactly zero rather
    // than driving it backwards.
    u = std::abs(u) <= brake_dv ? 0.0f : u - std::copysign(brake_dv, u);
    float j_long = m_long * (u - v_long);
    // The largest impulse static grip can pass on in this step: a load of 2943 N at coefficient 1
    // for 0.02 s gives about 58.9 N s.
    const float peak_long = forward_friction.extremum_value * forward_friction.stiffness * load * dt;
    const float slip = omega_ * rr - v_long;
    if (std::abs(j_long) <= peak_long) {
        omega_ = u / rr;
        hit_.forward_slip = slip;
    } else {
        // Sliding: grip from the curve, and the wheel spins on its own.
        const float coef = forward_friction.evaluate(std::max(std::abs(slip), forward_friction.extremum_slip));
        j_long = std::copysign(coef * load * dt, j_long);
        // The motor spins the wheel up while the ground's reaction at the rim works against it;
        // the brake follows and stops at zero.
        omega_ += (motor_torque * dt - j_long * rr) / inertia;
        omega_ = move_towards(omega_, 0.0f, std::abs(brake_torque) * dt / inertia);
        hit_.forward_slip = slip;
    }

    // Across: static grip up to the peak, the curve beyond it.
    const float m_lat = mass_share(*rb, grounded_on_body);
    // The impulse that would cancel this wheel's share of the sideways motion. For 300 kg sliding
    // at 0.1 m/s that is 30 N s, within a peak of 58.9, so it holds; at 1 m/s it would need 300,
    // so the default curve's 0.75 limits it to about 44.
    float j_lat = -m_lat * v_lat;
    const float peak_lat = sideways_friction.extremum_value * sideways_friction.stiffness * load * dt;
    if (std::abs(j_lat) > peak_lat) {
        const float coef = sideways_friction.evaluate(std::max(std::abs(v_lat), sideways_friction.extremum_slip));
        j_lat = std::copysign(coef * load * dt, j_lat);
    }
    hit_.sideways_slip = v_lat;

    const Vec3 impulse = fwd * j_long + side * j_lat;
    // Only gathered here; the body's velocity changes when the pending sums are applied.
    rb->add_impulse_at(impulse, p);
    if (ground_body && ground_body != rb && !ground_body->is_kinematic) ground_body->add_impulse_at(-impulse, p);

    rpm = omega_ * 60.0f / (2 * kPi);
    spin_angle_ = wrap_degrees(spin_angle_ + omega_ * dt * kRad2Deg);
}

} // namespace zk

#pragma once
// A wheel on a suspension, built on ray casts: each fixed step it looks for the
// ground below its suspension, pushes the body up with a spring and damper, and
// grips the ground along and across its rolling direction. Motor torque spins it,
// brake torque stops it; the grip is static up to the peak of its friction curves
// (a rolling wheel does not creep) and follows the curves once it slides.
//
// The wheel belongs to the nearest Rigidbody on its object or above it. The
// suspension runs from `center` (fully compressed) down the object's -y axis by
// `suspension_distance` (fully extended); the wheel rolls along the object's +z.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/math/math.hpp"

#include <string>

namespace zk {

class Collider;
class Rigidbody;
template <class T> class RecordBuilder;

/// Grip as a function of slip (the sliding speed at the contact, m/s): rises linearly
/// from 0 to the extremum, then goes linearly to the asymptote, then stays there.
/// Values are friction coefficients (times `stiffness`) applied to the wheel's load.
struct WheelFrictionCurve {
    float extremum_slip = 0.4f;
    float extremum_value = 1;
    float asymptote_slip = 0.8f;
    float asymptote_value = 0.5f;
    float stiffness = 1;

    /// Coefficient at |slip|, stiffness included.
    float evaluate(float slip) const;
    static void describe(RecordBuilder<WheelFrictionCurve>& r);
};

/// The suspension spring: force = load share + spring * (compression - target) +
/// damper * compression speed, never pulling. `target_position` is where the
/// wheel rests along the travel: 0 fully extended, 1 fully compressed.
struct JointSpring {
    float spring = 35000;
    float damper = 4500;
    float target_position = 0.5f;
    static void describe(RecordBuilder<JointSpring>& r);
};

struct WheelHit {
    Vec3 point{0};
    Vec3 normal{0, 1, 0};
    /// Rolling direction and sideways direction on the ground.
    Vec3 forward_dir{0, 0, 1};
    Vec3 sideways_dir{1, 0, 0};
    /// Suspension force pushing the body, N.
    float force = 0;
    /// Rim speed minus ground speed along the rolling direction, m/s.
    float forward_slip = 0;
    /// Sideways speed of the contact over the ground, m/s.
    float sideways_slip = 0;
    Collider* collider = nullptr;
};

class WheelCollider : public Component {
public:
    float mass = 20;
    float radius = 0.5f;
    /// Slows the free-spinning wheel, N m per rad/s.
    float wheel_damping_rate = 0.25f;
    float suspension_distance = 0.3f;
    /// Where forces act, measured up from the wheel's lowest point (0 = at the ground).
    float force_app_point_distance = 0;
    /// Top of the suspension travel, object-local.
    Vec3 center{0};
    JointSpring suspension_spring;
    WheelFrictionCurve forward_friction{0.4f, 1, 0.8f, 0.5f, 1};
    WheelFrictionCurve sideways_friction{0.2f, 1, 0.5f, 0.75f, 1};
    /// Drive torque, N m; positive rolls forward.
    float motor_torque = 0;
    /// Brake torque, N m (its size counts, not its sign).
    float brake_torque = 0;
    /// Turn of the rolling direction about the object's up axis, degrees.
    float steer_angle = 0;

    // --- state, refreshed each fixed step
    float rpm = 0;
    bool is_grounded = false;
    /// The body mass this wheel carries (the body's mass shared by its wheels).
    float sprung_mass = 0;

    WheelCollider() = default;
    WheelCollider(const WheelCollider& other);

    /// The ground contact of the last step; false when the wheel is in the air.
    bool get_ground_hit(WheelHit& hit) const;
    /// Where the wheel is drawn: the centre at the suspension's current length and the
    /// rotation with steering and spin.
    void get_world_pose(Vec3& position, Quat& rotation) const;
    Rigidbody* attached_rigidbody() const;

    void on_enable() override;
    void on_disable() override;

    // --- used by the physics world, once per fixed step
    /// Finds the ground and applies the suspension (first pass over all wheels).
    void step_suspension(float dt, int wheels_on_body);
    /// Applies grip and spins the wheel (second pass, after every suspension).
    void step_friction(float dt, int grounded_on_body);
    /// The body found for this wheel (cached, refreshed when enabled).
    Rigidbody* body() const { return body_.get(); }

private:
    Ref<Rigidbody> body_;
    WheelHit hit_;
    Ref<Collider> hit_collider_;
    float omega_ = 0;      // wheel spin, rad/s
    float spin_angle_ = 0; // degrees, for the visual pose
    float extension_ = 0;  // current suspension length (0 = fully compressed)
    float compression_ = 0;
};

} // namespace zk

#pragma once
// A moving body. Its shape is made of the colliders on its object and on children
// that have no body of their own. The body follows its object both ways: moving
// the object (or a parent) teleports the body at the next fixed step, and each
// fixed step writes the simulated pose back to the object.
//
// Forces and velocity changes are gathered and applied at the next physics step.
// `velocity` and `angular_velocity` hold the values after the last step; writing
// them (directly, from content or the harness, or with set_velocity) takes effect
// at the next step.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/physics_types.hpp"

namespace zk {

class PhysicsWorld;
namespace internal {
struct BodyState;
}

class Rigidbody : public Component {
public:
    // --- settings
    float mass = 1;
    /// Linear damping: velocity is divided by (1 + drag * step) each step.
    float drag = 0;
    float angular_drag = 0.05f;
    bool use_gravity = true;
    /// Moved only by its transform (pushes others, is never pushed).
    bool is_kinematic = false;
    /// No rotation from contacts or torques.
    bool freeze_rotation = false;
    /// Centre of mass from the colliders' volumes; when false `center_of_mass` is used.
    bool automatic_center_of_mass = true;
    /// Centre of mass in the object's local space (computed when automatic).
    Vec3 center_of_mass{0};
    /// Upper bound of the angular speed, rad/s.
    float max_angular_velocity = 7;
    /// Sweeps fast bodies so they cannot pass through thin colliders in one step.
    bool continuous = true;
    /// A projectile (a shell): each step its whole move is swept from where it is to
    /// where it would go against every collider it may touch, static or moving (their
    /// motion in the step counted), and it stops at the first one met, touching it.
    /// That collider's own object (and its body's) and the projectile hear the contact
    /// in the same step, so nothing thinner than a step is passed through. Trigger
    /// volumes on the way are entered, and so are those of the body struck that lie
    /// within one step's travel behind the point struck (the blow carries into it).
    /// Replaces the library's sweep for this body.
    bool projectile = false;

    // --- state (after the last step)
    /// World-space velocity, m/s.
    Vec3 velocity{0};
    /// World-space angular velocity, rad/s.
    Vec3 angular_velocity{0};
    /// Read-only: the body rests and is not simulated until something wakes it.
    bool sleeping = false;

    Rigidbody();
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    void set_velocity(const Vec3& v);
    void set_angular_velocity(const Vec3& w);
    /// Velocity in the object's local axes.
    Vec3 local_velocity() const;

    void add_force(const Vec3& force, ForceMode mode = ForceMode::Force);
    /// Force in the object's local axes.
    void add_relative_force(const Vec3& force, ForceMode mode = ForceMode::Force);
    void add_torque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    /// Torque in the object's local axes.
    void add_relative_torque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    /// A force at a world point: pushes and turns the body.
    void add_force_at_position(const Vec3& force, const Vec3& position, ForceMode mode = ForceMode::Force);
    /// Push away from `position`: full `force` at the centre falling linearly to 0 at
    /// `radius` (measured to the nearest point of the body's bounds; radius 0 means no
    /// fall-off). The push points from the explosion centre lowered by
    /// `upwards_modifier` to the centre of mass, so a positive modifier lifts bodies.
    /// Bodies beyond the radius get nothing.
    void add_explosion_force(float force, const Vec3& position, float radius, float upwards_modifier = 0,
                             ForceMode mode = ForceMode::Force);

    /// Velocity of a world point moving with the body.
    Vec3 get_point_velocity(const Vec3& world_point) const;
    /// Velocity of a point given in the object's local space (world-space result).
    Vec3 get_relative_point_velocity(const Vec3& local_point) const;
    Vec3 world_center_of_mass() const;
    /// Fixes the centre of mass (object-local); turns the automatic centre off.
    void set_center_of_mass(const Vec3& local);
    void reset_center_of_mass();
    /// Diagonal inertia about the centre of mass in the object's axes (kg m^2).
    Vec3 inertia_tensor() const;

    bool is_sleeping() const;
    void sleep();
    void wake_up();

    /// Kinematic motion: the transform moves there now and the body follows at the
    /// next step (with the velocity that implies).
    void move_position(const Vec3& position);
    void move_rotation(const Quat& rotation);

    void on_enable() override;
    void on_disable() override;

    // --- used by the physics world and wheel colliders
    internal::BodyState* state() const { return state_.get(); }
    /// Velocity changes gathered for the next step (world space).
    void pending_velocity_change(Vec3& dv, Vec3& dw) const;
    /// Adds an impulse at a world point to the gathered changes.
    void add_impulse_at(const Vec3& impulse, const Vec3& point);

private:
    friend class PhysicsWorld;
    Vec3 to_angular_change(const Vec3& angular_impulse) const;
    internal::Slot<internal::BodyState> state_;
    // Gathered until the next step: impulses (N s, N m s) and plain velocity changes.
    Vec3 impulse_{0}, angular_impulse_{0}, dv_{0}, dw_{0};
    bool pending_ = false;
    bool wake_ = false;
};

} // namespace zk

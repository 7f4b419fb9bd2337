/*
 * Puts a heavy hull on sixteen sprung wheels and checks its ride height, driving, braking, turning
 * and grip on a slope against figures worked out from mass, torque and gravity. make_hull() builds
 * the vehicle and returns pointers to its parts; drive() then sets torques on the wheels, and the
 * steps that follow act on them. Tests that drive on flat ground first let the suspension settle.
 * The friction curve is checked on its own, without an engine.
 */
#include "physics_fixture.hpp"

#include "engine/physics/wheel_collider.hpp"
#include "engine/sim/value_path.hpp"

#include <cmath>

using namespace zk;
using zk::test::PhysicsScene;

namespace {

/// A 20-tonne hull on eight road wheels per side, like a tank's running gear.
struct Hull {
    // These pointers do not own anything; the engine owns the parts, so a Hull is of use just as
    // long as its engine lives.
    Rigidbody* body = nullptr;
    std::vector<WheelCollider*> left, right;

    std::vector<WheelCollider*> all() const {
        std::vector<WheelCollider*> w = left;
        w.insert(w.end(), right.begin(), right.end());
        return w;
    }
    // Equal torques drive straight and opposite ones turn the hull. The values stay on the wheels
    // until the next call, so one call is enough for a whole run.
    void drive(float left_torque, float right_torque, float brake) {
        for (auto* w : left) {
            w->motor_torque = left_torque;
            w->brake_torque = brake;
        }
        for (auto* w : right) {
            w->motor_torque = right_torque;
            w->brake_torque = brake;
        }
    }
    // Signed: negative when the hull rolls backward.
    float forward_speed() const { return dot(body->velocity, body->transform().forward()); }
    float yaw() const { return body->transform().euler_angles().y; }
};

constexpr float kWheelRadius = 0.35f;

Hull make_hull(Engine& engine, const Vec3& position, const Quat& rotation = identity_quat()) {
    Hull h;
    GameObject& root = engine.create_object("Hull");
    root.transform().set_position_and_rotation(position, rotation);
    root.add_component<BoxCollider>().size = {3, 1, 6};
    h.body = &root.add_component<Rigidbody>();
    h.body->mass = 20000;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 8; ++i) {
            GameObject& w = engine.create_object("Wheel");
            w.transform().set_parent(&root.transform(), false);
            // Eight wheels 0.7 m apart run from z = -2.45 to +2.45, centred on the hull, so its
            // weight spreads evenly over them.
            w.transform().set_local_position({side == 0 ? -1.5f : 1.5f, -0.2f, -2.45f + i * 0.7f});
            WheelCollider& wc = w.add_component<WheelCollider>();
            wc.radius = kWheelRadius;
            wc.mass = 40;
            wc.suspension_distance = 0.3f;
            // The final 0.5 sets the resting point at half the suspension travel, which the ride
            // height test relies on.
            wc.suspension_spring = {60000, 8000, 0.5f};
            (side == 0 ? h.left : h.right).push_back(&wc);
        }
    return h;
}

} // namespace

TEST_F(PhysicsScene, HullRestsOnItsSuspensionAtTheTargetPosition) {
    ground(400);
    Hull h = make_hull(engine, {0, 0.8f, 0});
    run(3.0f);
    // Wheel top 0.2 below the hull's origin, half the 0.3 travel used, radius 0.35.
    EXPECT_NEAR(h.body->transform().position().y, 0.2f + 0.15f + kWheelRadius, 0.02f);
    EXPECT_LT(glm::length(h.body->velocity), 0.02f);
    for (WheelCollider* w : h.all()) {
        EXPECT_TRUE(w->is_grounded);
        WheelHit hit;
        ASSERT_TRUE(w->get_ground_hit(hit));
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
        // Each wheel carries a sixteenth of the weight, about 12,260 N, give or take 5 percent.
        EXPECT_NEAR(hit.force, 20000 * 9.81f / 16, 20000 * 9.81f / 16 * 0.05f);
        Vec3 pos;
        Quat rot;
        w->get_world_pose(pos, rot);
        EXPECT_NEAR(pos.y, kWheelRadius, 0.02f);
    }
    // The harness reads wheel state by name.
    auto grounded = read_value(engine, "Hull/Wheel/WheelCollider.isGrounded");
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(grounded));
    // The wheels share one name, so the path picks one of them; any will do, as the loop has shown
    // them all grounded.
    EXPECT_EQ(std::get<nlohmann::json>(grounded), true);
}

TEST_F(PhysicsScene, HullDrivesOnMotorTorqueAndStopsOnBrakes) {
    ground(400);
    Hull h = make_hull(engine, {0, 0.8f, 0});
    // Lets the hull settle on its springs before torque is applied.
    run(1.0f);
    h.drive(750, 750, 0);
    run(3.0f);
    const float speed = h.forward_speed();
    // 16 wheels x 750 N m / 0.35 m on 20 t: about 1.7 m/s^2.
    EXPECT_GT(speed, 4.0f);
    EXPECT_LT(speed, 6.0f);
    EXPECT_LT(std::abs(h.body->velocity.x), 0.05f); // straight ahead
    // Rolling without slip: the wheels turn at speed / (2 pi r).
    const float expected_rpm = speed / (2 * kPi * kWheelRadius) * 60;
    for (WheelCollider* w : h.all()) EXPECT_NEAR(w->rpm, expected_rpm, expected_rpm * 0.03f);
    auto rpm = read_value(engine, "Hull/Wheel/WheelCollider.rpm");
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(rpm));
    EXPECT_NEAR(std::get<nlohmann::json>(rpm).get<float>(), expected_rpm, expected_rpm * 0.03f);

    // 1000 N m on 16 wheels can slow the hull by about 2.3 m/s^2, so it needs a little over 2 of
    // the 4 seconds to stop.
    h.drive(0, 0, 1000);
    run(4.0f);
    EXPECT_LT(std::abs(h.forward_speed()), 0.05f);
    for (WheelCollider* w : h.all()) EXPECT_LT(std::abs(w->rpm), 1.0f);
    const float z = h.body->transform().position().z;
    run(1.0f);
    EXPECT_NEAR(h.body->transform().position().z, z, 0.02f); // and stays stopped
}

TEST_F(PhysicsScene, OppositeTracksAndAHullTorqueTurnTheHullOnTheSpot) {
    ground(400);
    Hull h = make_hull(engine, {0, 0.8f, 0});
    run(1.0f);
    // Turning on the spot: opposite drive, little sideways grip, a yaw torque.
    for (WheelCollider* w : h.all()) {
        // With full sideways grip the front and rear wheels, which must slide sideways as the hull
        // turns, would resist the yaw.
        w->sideways_friction.extremum_value *= 0.1f;
        w->sideways_friction.asymptote_value *= 0.08f;
    }
    const Vec3 start = h.body->transform().position();
    const float yaw0 = h.yaw();
    for (int i = 0; i < 100; ++i) {
        h.drive(300, -300, 0);
        // Added again before each tick because a push lasts for one step. Acceleration mode makes
        // 1.5 rad/s^2 independent of the hull's inertia.
        h.body->add_relative_torque({0, 1.5f, 0}, ForceMode::Acceleration);
        engine.tick(dt());
    }
    // Yaw wraps around, so a plain subtraction could be off by a full turn.
    const float turned = delta_angle(yaw0, h.yaw());
    EXPECT_GT(turned, 30.0f); // positive yaw: turning right, left track forward
    const Vec3 p = h.body->transform().position();
    EXPECT_LT(glm::length(Vec3(p.x - start.x, 0, p.z - start.z)), 0.5f);
    EXPECT_GT(h.body->angular_velocity.y, 0.3f);
}

TEST_F(PhysicsScene, BrakedHullRestsStablyOnASlope) {
    GameObject& ramp = engine.create_object("Ramp");
    const Quat tilt = euler(-10, 0, 0); // the ground rises toward +z
    const Vec3 up = tilt * kUp;
    // The box is 1 thick, so lowering its centre by half of that along its normal puts the top
    // face through the origin.
    ramp.transform().set_position_and_rotation(-up * 0.5f, tilt);
    ramp.add_component<BoxCollider>().size = {400, 1, 400};
    Hull h = make_hull(engine, up * 0.75f, tilt);
    // The brakes are on before the first step, so the hull cannot roll while it settles.
    h.drive(0, 0, 1000);
    run(2.0f);
    const Vec3 settled = h.body->transform().position();
    run(5.0f);
    EXPECT_LT(glm::length(h.body->transform().position() - settled), 0.03f);
    EXPECT_LT(glm::length(h.body->velocity), 0.02f);
    // Allows the hull to lean about 2.5 degrees from the slope's normal.
    EXPECT_GT(dot(h.body->transform().up(), up), 0.999f);
    // Released, it rolls back down the slope.
    h.drive(0, 0, 0);
    run(2.0f);
    // It faces uphill, so rolling down is negative speed. A free slide at 10 degrees would reach
    // about 3.4 m/s in 2 s, which leaves ample room for losses.
    EXPECT_LT(h.forward_speed(), -0.5f);
}

TEST(WheelFrictionCurve, RisesToTheExtremumThenFallsToTheAsymptote) {
    const WheelFrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 2.0f};
    struct Case {
        float slip, value;
    };
    // The stiffness of 2 doubles the values, so the peak is 2 at slip 0.4 and the tail is 1 from
    // slip 0.8 on. Slip 0.6 is midway between them, giving 1.5, and a negative slip counts by its
    // size.
    const Case cases[] = {{0, 0}, {0.2f, 1.0f}, {0.4f, 2.0f}, {-0.4f, 2.0f}, {0.6f, 1.5f}, {0.8f, 1.0f}, {5, 1.0f}};
    for (const Case& k : cases) EXPECT_NEAR(c.evaluate(k.slip), k.value, 1e-5f) << k.slip;
}

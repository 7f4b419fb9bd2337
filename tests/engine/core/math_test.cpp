/*
 * Pins the angle conventions of the math library with hand-checked numbers, then checks that its
 * functions agree with each other. Angles are in degrees: positive x pitches forward downwards,
 * positive y turns it towards +x. Rotations are mostly compared by what they do to a direction or
 * by the angle between them.
 */
#include "engine/math/math.hpp"

#include "support/expect_vec.hpp"

#include <gtest/gtest.h>

using namespace zk;

using zk::test::expect_vec;

TEST(Math, EulerCheckValues) {
    const Quat q = euler(30, 45, 60);
    EXPECT_NEAR(q.x, 0.39190f, 1e-4f);
    EXPECT_NEAR(q.y, 0.20056f, 1e-4f);
    EXPECT_NEAR(q.z, 0.36042f, 1e-4f);
    EXPECT_NEAR(q.w, 0.82236f, 1e-4f);
    expect_vec(q * kForward, {0.61237f, -0.5f, 0.61237f}, 1e-4f);
    expect_vec(euler(0, 90, 0) * kForward, {1, 0, 0}, 1e-4f);
    expect_vec(euler(90, 0, 0) * kForward, {0, -1, 0}, 1e-4f);
    expect_vec(euler(0, 0, 90) * kRight, {0, 1, 0}, 1e-4f);
}

TEST(Math, EulerReadsBackInZeroTo360) {
    // Inputs below 0 and above 360 force a wrap: -20 has to read back as 340, and 370 as 10.
    const Vec3 cases[] = {{30, 45, 60}, {-20, -90, 10}, {10, 370, -5}, {0, 0, 0}, {80, 200, 300}};
    for (const Vec3& c : cases) {
        const Vec3 e = to_euler(euler(c));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        // Same rotation, whichever angles represent it.
        EXPECT_LT(angle_between(euler(e), euler(c)), 1e-2f) << c.x << "," << c.y << "," << c.z;
    }
    expect_vec(to_euler(euler(-20, -90, 10)), {340, 270, 10}, 1e-3f);
}

TEST(Math, LookRotationAndForwardFormula) {
    const Vec3 d = normalized(Vec3(1, -1, 2));
    const Quat q = look_rotation(d);
    expect_vec(q * kForward, d, 1e-4f);
    const Vec3 e = to_euler(q);
    EXPECT_NEAR(wrap_degrees(std::atan2(d.x, d.z) * kRad2Deg), e.y, 1e-3f);
    EXPECT_NEAR(wrap_degrees(-std::asin(d.y) * kRad2Deg), e.x, 1e-3f);
    // forward of Euler(x, y, z) = (cos x sin y, -sin x, cos x cos y)
    const float x = 25 * kDeg2Rad, y = 130 * kDeg2Rad;
    // The roll of 40 is absent from the formula because turning about the forward axis leaves that
    // axis where it is.
    expect_vec(euler(25, 130, 40) * kForward, {std::cos(x) * std::sin(y), -std::sin(x), std::cos(x) * std::cos(y)}, 1e-4f);
}

TEST(Math, AnglesAndInterpolation) {
    EXPECT_NEAR(delta_angle(350, 10), 20, 1e-4f);
    EXPECT_NEAR(delta_angle(10, 350), -20, 1e-4f);
    // The result runs on from the start angle, 350 + 20 * 0.5 = 360, and is not wrapped to 0.
    EXPECT_NEAR(lerp_angle(350, 10, 0.5f), 360, 1e-4f);
    EXPECT_NEAR(angle_between(euler(0, 0, 0), euler(0, 90, 0)), 90, 1e-3f);
    const Quat half = lerp(euler(0, 0, 0), euler(0, 90, 0), 0.5f);
    // A plain blend halfway between these two would have length cos(22.5°), about 0.92, and would
    // no longer be a pure rotation.
    EXPECT_NEAR(glm::length(half), 1.0f, 1e-5f); // normalised
    EXPECT_NEAR(to_euler(slerp(euler(0, 0, 0), euler(0, 90, 0), 0.5f)).y, 45, 1e-3f);
    EXPECT_NEAR(to_euler(rotate_towards(euler(0, 0, 0), euler(0, 90, 0), 10)).y, 10, 1e-3f);
}

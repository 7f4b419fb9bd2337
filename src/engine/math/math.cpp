/*
 * Rotation, angle and vector helpers that work in degrees and convert to radians only around the
 * trigonometric calls. Most of the care goes into degenerate input: near-zero lengths are caught
 * before a division, and cosines are clamped before acos. The Euler functions form a pair, so the
 * composition order in euler() and the matrix terms read in to_euler() have to change together.
 */
#include "engine/math/math.hpp"

namespace zk {

Quat angle_axis(float degrees, const Vec3& axis) {
    const float len = glm::length(axis);
    if (len < 1e-9f) return identity_quat();
    return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat euler(float x, float y, float z) {
    // The rightmost factor acts first: roll, then pitch, then yaw.
    return angle_axis(y, kUp) * angle_axis(x, kRight) * angle_axis(z, kForward);
}

float wrap_degrees(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder such as -0.000001 rounds to exactly 360 when 360 is added, which
    // would fall outside the range.
    if (r >= 360.0f) r -= 360.0f;
    return r == 0.0f ? 0.0f : r; // no negative zero

}

Vec3 to_euler(const Quat& q) {
    // R = Ry * Rx * Rz: forward column gives pitch and yaw, the y row gives roll.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const Vec3 f = m[2];
    // Positive pitch lowers the forward vector, hence the minus. Rounding can push the value just
    // past 1, where asin gives NaN.
    const float sx = clamp(-f.y, -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(f.x, f.z);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put all the turn into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        // At a pitch of 90 degrees up or down, yaw and roll turn about the same axis, so one of
        // them can be fixed at zero.
        z = 0;
    }
    return {wrap_degrees(x * kRad2Deg), wrap_degrees(y * kRad2Deg), wrap_degrees(z * kRad2Deg)};
}

Quat look_rotation(const Vec3& dir, const Vec3& up) {
    const float len = glm::length(dir);
    if (len < 1e-9f) return identity_quat();
    const Vec3 f = dir / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight along `up`: any right vector will do.
        r = glm::cross(kForward, f);
        if (glm::length(r) < 1e-6f) r = kRight;
    }
    r = glm::normalize(r);
    // The true up is rebuilt from forward and right, because the given `up` need not be
    // perpendicular to `dir`.
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

Quat from_to_rotation(const Vec3& from, const Vec3& to) {
    const Vec3 a = normalized(from), b = normalized(to);
    if (glm::length(a) == 0 || glm::length(b) == 0) return identity_quat();
    const float d = clamp(glm::dot(a, b), -1.0f, 1.0f);
    if (d > 0.999999f) return identity_quat();
    // Opposite directions have a zero cross product and so no axis of their own; any perpendicular
    // one serves. The second try covers `from` lying along kRight.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(kRight, a);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(kUp, a);
        return angle_axis(180.0f, axis);
    }
    return angle_axis(std::acos(d) * kRad2Deg, glm::cross(a, b));
}

float angle_between(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    const float d = std::min(1.0f, std::abs(glm::dot(a, b)));
    return 2.0f * std::acos(d) * kRad2Deg;
}

float angle_between(const Vec3& a, const Vec3& b) {
    const float den = glm::length(a) * glm::length(b);
    if (den < 1e-12f) return 0;
    return std::acos(clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * kRad2Deg;
}

float signed_angle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    const float a = angle_between(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0 ? -a : a;
}

Quat lerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    Quat bb = glm::dot(a, b) < 0 ? -b : b;
    Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
           a.z + (bb.z - a.z) * t);
    return glm::normalize(r);
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees) {
    const float angle = angle_between(from, to);
    // Avoids dividing by zero below. With 90 degrees to go and a limit of 30, the slerp factor is
    // 1/3.
    if (angle < 1e-6f) return to;
    return glm::slerp(from, to, std::min(1.0f, max_degrees / angle));
}

float repeat(float t, float length) { return clamp(t - std::floor(t / length) * length, 0.0f, length); }

float delta_angle(float current, float target) {
    // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340, which becomes -20.
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerp_angle(float a, float b, float t) { return a + delta_angle(a, b) * clamp01(t); }

float move_towards(float current, float target, float max_delta) {
    if (std::abs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

Vec3 move_towards(const Vec3& current, const Vec3& target, float max_delta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= max_delta || len == 0) return target;
    return current + d / len * max_delta;
}

Vec3 normalized(const Vec3& v) {
    const float len = glm::length(v);
    return len < 1e-9f ? Vec3(0) : v / len;
}

Vec3 project_on_plane(const Vec3& v, const Vec3& normal) {
    const Vec3 n = normalized(normal);
    return v - n * glm::dot(v, n);
}

} // namespace zk

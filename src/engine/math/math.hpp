#pragma once
// Vectors, quaternions and angles in the engine's conventions: left-handed axes
// (x right, y up, z forward), degrees, Euler (x, y, z) = (pitch, yaw, roll)
// composed as q = Qy(y) * Qx(x) * Qz(z). Positive pitch turns forward downward.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace zk {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// RGBA colour, each channel in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kRight{1, 0, 0};

inline Quat identity_quat() { return Quat(1, 0, 0, 0); }

/// Rotation from Euler angles in degrees (pitch x, yaw y, roll z).
Quat euler(float x, float y, float z);
inline Quat euler(const Vec3& e) { return euler(e.x, e.y, e.z); }
/// Euler angles of a rotation, each in [0, 360).
Vec3 to_euler(const Quat& q);
/// Rotation by `degrees` about `axis` (need not be normalised).
Quat angle_axis(float degrees, const Vec3& axis);
/// Rotation whose forward is `dir` with world up kept upward. Zero `dir` gives identity.
Quat look_rotation(const Vec3& dir, const Vec3& up = kUp);
/// Shortest rotation taking direction `from` to `to`.
Quat from_to_rotation(const Vec3& from, const Vec3& to);
/// Angle between two rotations in degrees: 2 acos(|dot|).
float angle_between(const Quat& a, const Quat& b);
/// Angle between two vectors in degrees, 0..180.
float angle_between(const Vec3& a, const Vec3& b);
/// Signed angle from `from` to `to` about `axis`, in degrees.
float signed_angle(const Vec3& from, const Vec3& to, const Vec3& axis);
/// Normalised linear interpolation of rotations, t clamped to 0..1.
Quat lerp(const Quat& a, const Quat& b, float t);
/// Spherical interpolation of rotations, t clamped to 0..1.
Quat slerp(const Quat& a, const Quat& b, float t);
/// Rotates `from` toward `to` by at most `max_degrees`.
Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees);

inline float clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
inline int clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }
/// Linear interpolation with t clamped to 0..1.
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
/// `t` wrapped into [0, length).
float repeat(float t, float length);
/// Shortest signed difference from angle `current` to `target`, in (-180, 180].
float delta_angle(float current, float target);
/// Interpolates angles along the shorter arc, t clamped to 0..1.
float lerp_angle(float a, float b, float t);
/// Moves `current` toward `target` by at most `max_delta`.
float move_towards(float current, float target, float max_delta);
Vec3 move_towards(const Vec3& current, const Vec3& target, float max_delta);
/// Angle wrapped into [0, 360).
float wrap_degrees(float a);

inline float length(const Vec3& v) { return glm::length(v); }
inline float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
inline float dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
/// Cross product in the left-handed convention: cross(right, up) = forward.
inline Vec3 cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }
/// Unit vector, or zero for a (near) zero vector.
Vec3 normalized(const Vec3& v);
/// `v` with its component along `normal` removed.
Vec3 project_on_plane(const Vec3& v, const Vec3& normal);

} // namespace zk

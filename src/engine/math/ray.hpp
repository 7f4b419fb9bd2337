#pragma once
// A half-line: what a camera casts through a screen point and physics queries take.

#include "engine/math/math.hpp"

namespace zk {

struct Ray {
    Vec3 origin{0};
    /// Unit length.
    Vec3 direction{0, 0, 1};

    Ray() = default;
    Ray(const Vec3& o, const Vec3& d) : origin(o), direction(normalized(d)) {}
    Vec3 get_point(float distance) const { return origin + direction * distance; }
};

} // namespace zk

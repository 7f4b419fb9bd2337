#pragma once
// A grid of heights over a rectangle: the shape of a terrain, shared by the terrain
// collider, the renderer's terrain and the navigation input.
//
// Layout: `resolution` x `resolution` samples, row by row along z (row 0 at local
// z = 0), each row along x. Sample (x, z) sits at local (x * size.x / (resolution - 1),
// h * size.y, z * size.z / (resolution - 1)) with h in 0..1, so the grid starts at the
// object's origin and spans size.x by size.z. Each cell is split into two triangles
// along the diagonal from (x + 1, z) to (x, z + 1), the split the collider uses.

#include "engine/math/math.hpp"

#include <vector>

namespace zk {

struct Heightfield {
    /// Width (x), vertical scale (y: a height of 1 is this high) and length (z).
    Vec3 size{100, 10, 100};
    /// Samples per side (at least 2 for a usable grid).
    int resolution = 0;
    /// resolution * resolution heights, 0..1, row-major along z.
    std::vector<float> heights;

    bool valid() const {
        return resolution >= 2 && heights.size() == static_cast<size_t>(resolution) * resolution &&
               size.x > 0 && size.z > 0;
    }
    /// Height (0..1) of a sample, clamped to the grid.
    float sample(int x, int z) const;
    /// Local height of the surface at local (x, z) on the collider's triangles; 0 outside.
    float height_at(float x, float z) const;
    /// The same lookup over a grid held elsewhere (a terrain's own heights), without
    /// copying it: `heights` holds resolution * resolution samples laid out as above.
    static float height_at(const float* heights, int resolution, const Vec3& size, float x, float z);
    /// Spacing of samples along x and z.
    Vec2 spacing() const;
    /// Local positions of all samples (row-major) and three indices per triangle, each
    /// triangle facing up (cross(b - a, c - a) points to +y).
    void triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const;
};

} // namespace zk

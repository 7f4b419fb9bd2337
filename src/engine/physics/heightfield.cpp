#include "engine/physics/heightfield.hpp"

namespace zk {

float Heightfield::sample(int x, int z) const {
    if (!valid()) return 0;
    x = clamp(x, 0, resolution - 1);
    z = clamp(z, 0, resolution - 1);
    return heights[static_cast<size_t>(z) * resolution + x];
}

Vec2 Heightfield::spacing() const {
    // Five samples over 100 units leave four gaps of 25. The floor of 1 avoids dividing by zero.
    const float n = static_cast<float>(std::max(1, resolution - 1));
    return {size.x / n, size.z / n};
}

float Heightfield::height_at(float x, float z) const {
    if (!valid()) return 0;
    return height_at(heights.data(), resolution, size, x, z);
}

float Heightfield::height_at(const float* heights, int resolution, const Vec3& size, float x, float z) {
    if (!heights || resolution < 2 || size.x <= 0 || size.z <= 0) return 0;
    const float cells = static_cast<float>(resolution - 1);
    const float u = x / (size.x / cells), v = z / (size.z / cells);
    // Written so that a NaN position is outside too (it would not convert to an index).
    if (!(u >= 0 && v >= 0 && u <= cells && v <= cells)) return 0;
    const int ix = std::min(static_cast<int>(u), resolution - 2);
    const int iz = std::min(static_cast<int>(v), resolution - 2);
    const float fx = u - ix, fz = v - iz;
    const float* row = heights + static_cast<size_t>(iz) * resolution + ix;
    const float h00 = row[0], h10 = row[1];
    const float h01 = row[resolution], h11 = row[resolution + 1];
    // Two triangles split along (1, 0)-(0, 1): the lower one holds fx + fz <= 1.
    float h;
    if (fx + fz <= 1)
        h = h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    else
        h = h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
    return h * size.y;
}

void Heightfield::triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    vertices.clear();
    indices.clear();
    if (!valid()) return;
    const Vec2 s = spacing();
    vertices.reserve(heights.size());
    for (int z = 0; z < resolution; ++z)
        for (int x = 0; x < resolution; ++x) vertices.push_back({x * s.x, sample(x, z) * size.y, z * s.y});
    indices.reserve(static_cast<size_t>(resolution - 1) * (resolution - 1) * 6);
    for (int z = 0; z + 1 < resolution; ++z)
        for (int x = 0; x + 1 < resolution; ++x) {
            const int i00 = z * resolution + x, i10 = i00 + 1;
            const int i01 = i00 + resolution, i11 = i01 + 1;
            // cross(b - a, c - a) must point up: with x right and z forward that is
            // the order (x, z) -> (x, z+1) -> (x+1, z).
            indices.insert(indices.end(), {i00, i01, i10});
            indices.insert(indices.end(), {i10, i01, i11});
        }
}

} // namespace zk

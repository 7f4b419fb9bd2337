/*
 * Collects world-space triangles in three parallel arrays and holds the registry of callbacks that
 * supply them. Each add function appends vertices, offsets its indices by the vertex count before
 * the call, and pushes one area per triangle; triangle_count() relies on that last rule. Boxes and
 * placed meshes all end up in the matrix version of add_mesh(). collect_nav_geometry() clears the
 * output and lets every registered source append to it.
 */
#include "engine/nav/nav_geometry.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <mutex>
#include <utility>

namespace zk {

void NavGeometry::clear() {
    vertices.clear();
    indices.clear();
    areas.clear();
}

void NavGeometry::append(const NavGeometry& other) {
    // The other geometry's indices count from its own first vertex, so they are shifted by the
    // number of vertices already here. This must be read before the insert.
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (int i : other.indices)
        indices.push_back(base + i);
    areas.insert(areas.end(), other.areas.begin(), other.areas.end());
}

void NavGeometry::add_triangle(const Vec3& a, const Vec3& b, const Vec3& c, uint8_t area) {
    const int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.push_back(base);
    indices.push_back(base + 1);
    indices.push_back(base + 2);
    areas.push_back(area);
}

void NavGeometry::add_mesh(const std::vector<Vec3>& local_vertices,
                           const std::vector<int>& local_indices, const Mat4& local_to_world,
                           uint8_t area) {
    const int base = static_cast<int>(vertices.size());
    for (const Vec3& v : local_vertices)
        vertices.push_back(Vec3(local_to_world * Vec4(v, 1.0f)));
    // A mirroring scale turns faces inside out; swap two corners to keep the up side up.
    const bool mirrored = glm::determinant(Mat4(local_to_world)) < 0;
    // One or two leftover indices that do not make a whole triangle are ignored.
    for (size_t i = 0; i + 2 < local_indices.size(); i += 3) {
        int a = local_indices[i], b = local_indices[i + 1], c = local_indices[i + 2];
        if (mirrored) std::swap(b, c);
        indices.push_back(base + a);
        indices.push_back(base + b);
        indices.push_back(base + c);
        areas.push_back(area);
    }
}

void NavGeometry::add_mesh(const std::vector<Vec3>& local_vertices,
                           const std::vector<int>& local_indices, const Vec3& position,
                           const Quat& rotation, const Vec3& scale, uint8_t area) {
    // Applied right to left: scale in local space, then rotate, then move into place.
    Mat4 m = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) *
             glm::scale(Mat4(1.0f), scale);
    add_mesh(local_vertices, local_indices, m, area);
}

// The corners form a cube reaching from -1 to 1, so the half extents serve directly as the scale:
// with h = (2, 1, 3), corner (1, 1, 1) lands at offset (2, 1, 3) before rotation.
void NavGeometry::add_box(const Vec3& center, const Vec3& h, const Quat& rotation, uint8_t area) {
    static const std::vector<Vec3> corners = {
        {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, // bottom
        {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1},  // top
    };
    // Each face's normal is cross(b - a, c - a), pointing out of the box.
    static const std::vector<int> faces = {
        4, 7, 6, 4, 6, 5, // top (+y)
        0, 1, 2, 0, 2, 3, // bottom (-y)
        0, 4, 5, 0, 5, 1, // back (-z)
        3, 2, 6, 3, 6, 7, // front (+z)
        0, 3, 7, 0, 7, 4, // left (-x)
        1, 5, 6, 1, 6, 2, // right (+x)
    };
    add_mesh(corners, faces, center, rotation, h, area);
}

void NavGeometry::add_heightfield(const std::vector<float>& heights, int rows, int cols,
                                  const Vec2& spacing, const Vec3& origin, uint8_t area) {
    // A grid without a single full cell, or with too few heights, adds nothing at all.
    if (rows < 2 || cols < 2 || heights.size() < static_cast<size_t>(rows) * cols) return;
    const int base = static_cast<int>(vertices.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            vertices.push_back(origin + Vec3(c * spacing.x,
                                             heights[static_cast<size_t>(r) * cols + c],
                                             r * spacing.y));
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < cols; ++c) {
            // The corners of one cell. With 3 columns, the cell at r = 1, c = 0 uses base + 3, +
            // 4, + 6 and + 7. It is split into two triangles, hence the two areas pushed below.
            const int i00 = base + r * cols + c, i01 = i00 + 1, i10 = i00 + cols, i11 = i10 + 1;
            // Row index grows along +z, column along +x: (i00, i10, i11) faces up.
            indices.insert(indices.end(), {i00, i10, i11, i00, i11, i01});
            areas.push_back(area);
            areas.push_back(area);
        }
    }
}

void NavGeometry::bounds(Vec3& min, Vec3& max) const {
    if (vertices.empty()) {
        min = max = Vec3(0);
        return;
    }
    // Starts from a real vertex; starting from zero would stretch the box to the world origin.
    min = max = vertices.front();
    for (const Vec3& v : vertices) {
        min = glm::min(min, v);
        max = glm::max(max, v);
    }
}

namespace {
struct SourceRegistry {
    std::mutex mutex;
    int next_id = 1;
    std::vector<std::pair<int, NavGeometrySource>> sources;
};
SourceRegistry& registry() {
    // Built on first use, so sources registered by static initialisers in other .cpp files work
    // whatever order those run in.
    static SourceRegistry r;
    return r;
}
} // namespace

int register_nav_geometry_source(NavGeometrySource source) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Ids count up and are not given out again after a source is removed, so an old id cannot
    // remove a newer source.
    const int id = r.next_id++;
    r.sources.emplace_back(id, std::move(source));
    return id;
}

// An id that is not registered leaves the list as it is.
void unregister_nav_geometry_source(int id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.sources, [id](const auto& s) { return s.first == id; });
}

void collect_nav_geometry(Engine& engine, NavGeometry& out) {
    out.clear();
    // The callbacks are copied under the lock and run after it is released. A source may therefore
    // register or unregister sources itself; with the lock still held, that would deadlock, as
    // std::mutex is not recursive. Such changes take effect at the next collection.
    std::vector<NavGeometrySource> sources;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& s : r.sources)
            sources.push_back(s.second);
    }
    for (const auto& s : sources)
        s(engine, out);
}

} // namespace zk

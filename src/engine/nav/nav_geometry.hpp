#pragma once
// The static world a navigation mesh is built from: world-space triangles with an
// area per triangle, gathered at scene load from every registered geometry source
// (static colliders, terrain, test fixtures).

#include "engine/math/math.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace zk {

class Engine;

struct NavGeometry {
    /// Triangles marked blocked are solid but never walked on (walls, roofs you may
    /// not stand on). Any other value is a walkable area, still subject to the slope limit.
    static constexpr uint8_t kAreaBlocked = 0;
    static constexpr uint8_t kAreaWalkable = 63;

    /// World-space vertices.
    std::vector<Vec3> vertices;
    /// Three vertex indices per triangle. The up side of a triangle (the side an agent
    /// can stand on) is the side cross(b - a, c - a) points to.
    std::vector<int> indices;
    /// One area per triangle.
    std::vector<uint8_t> areas;

    size_t triangle_count() const { return areas.size(); }
    bool empty() const { return areas.empty(); }
    void clear();

    /// Adds all triangles of another geometry.
    void append(const NavGeometry& other);
    void add_triangle(const Vec3& a, const Vec3& b, const Vec3& c, uint8_t area = kAreaWalkable);
    /// A mesh given in local space, placed by position, rotation and scale.
    void add_mesh(const std::vector<Vec3>& local_vertices, const std::vector<int>& local_indices,
                  const Vec3& position, const Quat& rotation, const Vec3& scale = Vec3(1),
                  uint8_t area = kAreaWalkable);
    /// A mesh given in local space, placed by a local-to-world matrix.
    void add_mesh(const std::vector<Vec3>& local_vertices, const std::vector<int>& local_indices,
                  const Mat4& local_to_world, uint8_t area = kAreaWalkable);
    /// A solid box (12 outward-facing triangles) with its centre, half extents and rotation.
    void add_box(const Vec3& center, const Vec3& half_extents,
                 const Quat& rotation = identity_quat(), uint8_t area = kAreaWalkable);
    /// A grid of heights: `rows` x `cols` samples, row-major (row along z, column along
    /// x), `spacing` metres apart, the sample (0, 0) at `origin`.
    void add_heightfield(const std::vector<float>& heights, int rows, int cols, const Vec2& spacing,
                         const Vec3& origin, uint8_t area = kAreaWalkable);

    /// Bounding box of all vertices (both zero when empty).
    void bounds(Vec3& min, Vec3& max) const;
};

/// Adds the engine's static geometry of the running scene to the navigation input.
using NavGeometrySource = std::function<void(Engine&, NavGeometry&)>;

/// Registers a source for the whole run (static registration from a .cpp:
/// `static const int reg = register_nav_geometry_source(...)`). Returns an id for
/// unregister_nav_geometry_source.
int register_nav_geometry_source(NavGeometrySource source);
void unregister_nav_geometry_source(int id);

/// Runs every registered source, in registration order, into `out` (cleared first).
void collect_nav_geometry(Engine& engine, NavGeometry& out);

/// Registers a source for the lifetime of this object (tests, tools).
class ScopedNavGeometrySource {
  public:
    explicit ScopedNavGeometrySource(NavGeometrySource source)
        : id_(register_nav_geometry_source(std::move(source))) {}
    ~ScopedNavGeometrySource() { unregister_nav_geometry_source(id_); }
    ScopedNavGeometrySource(const ScopedNavGeometrySource&) = delete;
    ScopedNavGeometrySource& operator=(const ScopedNavGeometrySource&) = delete;

  private:
    int id_;
};

} // namespace zk

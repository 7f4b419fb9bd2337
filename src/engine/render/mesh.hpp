#pragma once
// Triangle meshes in the engine's axes, and the primitive shapes content builds with.
// Triangles wind so that cross(b - a, c - a) points out of the surface.

#include "engine/math/math.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

struct Vertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
    /// Per-vertex colour (lines, particles, terrain detail); white elsewhere.
    Vec4 color{1};
};

struct Mesh;

/// A lower-detail form of a mesh, drawn once the camera is `from` times the size of the
/// mesh's pieces away (Mesh::lod_size; at the quality level's lod bias 1, which scales
/// the distance).
struct MeshLod {
    float from = 0;
    std::shared_ptr<const Mesh> mesh;
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    /// Changed whenever the data changes, so the GPU copy knows to upload again.
    uint64_t version = 0;
    /// Unique per mesh (GPU cache key).
    uint64_t id = next_id();

    /// Lower-detail forms for drawing far away, nearest first; empty: always this one.
    /// Each has the same shape, bounds and vertex colours, in fewer triangles.
    std::vector<MeshLod> lods;
    /// Radius, in this mesh's units, of the pieces whose detail the lower forms drop (a
    /// merged mesh of many rocks: the largest rock, not the whole); 0: the mesh's own
    /// bounding radius.
    float lod_size = 0;

    /// The box around the vertices (kept while `version` and the vertex count stay).
    Vec3 bounds_min() const;
    Vec3 bounds_max() const;
    void add_triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    /// Appends another mesh moved by `transform`.
    void append(const Mesh& other, const Mat4& transform = Mat4(1), const Vec4& color = Vec4(1));
    static uint64_t next_id();

private:
    void update_bounds() const;
    mutable Vec3 lo_{0}, hi_{0};
    mutable uint64_t bounds_version_ = ~0ull;
    mutable size_t bounds_count_ = 0;
};

enum class PrimitiveType { Box, Cylinder, Sphere, Plane, Capsule, Quad, Cone };

/// Name of a primitive as content writes it ("box", "cylinder", ...); false when unknown.
bool primitive_from_name(std::string_view name, PrimitiveType& out);

/// Unit shapes: box 1x1x1, cylinder height 2 radius 0.5, sphere radius 0.5, plane 10x10
/// facing up, capsule height 2 radius 0.5, quad 1x1 facing -z, cone height 1 radius 0.5.
/// Shared, built once. The round ones (sphere, capsule, cylinder, cone) carry two
/// lower-detail forms, each about a pixel off the full one at 1280x720 where it starts.
std::shared_ptr<const Mesh> primitive_mesh(PrimitiveType type);

} // namespace zk

#include "engine/render/mesh.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

namespace zk {

// The counter is atomic, so meshes created on different threads get different ids. It starts at 1,
// which leaves 0 free to mean no mesh.
uint64_t Mesh::next_id() {
    static std::atomic<uint64_t> id{1};
    return id++;
}

void Mesh::update_bounds() const {
    if (bounds_version_ == version && bounds_count_ == vertices.size()) return;
    lo_ = hi_ = vertices.empty() ? Vec3(0) : vertices[0].position;
    for (const auto& v : vertices) {
        lo_ = glm::min(lo_, v.position);
        hi_ = glm::max(hi_, v.position);
    }
    bounds_version_ = version;
    bounds_count_ = vertices.size();
}

Vec3 Mesh::bounds_min() const {
    update_bounds();
    return lo_;
}

Vec3 Mesh::bounds_max() const {
    update_bounds();
    return hi_;
}

// The other mesh must not be this one, because the loop reads its vertices while this vector
// grows. The transform's 3x3 part must be invertible for the normals.
void Mesh::append(const Mesh& other, const Mat4& transform, const Vec4& color) {
    // Taken before any vertex is added, as it shifts the appended indices: with 4 vertices already
    // here, the other mesh's index 2 becomes 6.
    const auto base = static_cast<uint32_t>(vertices.size());
    // The inverse transpose keeps normals perpendicular under uneven scale. Scaling x by 2 turns a
    // normal along (1, 1, 0) into the direction (0.5, 1, 0), leaning away from the stretched axis.
    const glm::mat3 normal_m = glm::transpose(glm::inverse(glm::mat3(transform)));
    for (Vertex v : other.vertices) {
        v.position = Vec3(transform * Vec4(v.position, 1));
        v.normal = normalized(normal_m * v.normal);
        v.color *= color;
        vertices.push_back(v);
    }
    for (uint32_t i : other.indices) indices.push_back(base + i);
    ++version;
}

bool primitive_from_name(std::string_view name, PrimitiveType& out) {
    // std::less<> lets find compare a string_view directly, without building a std::string.
    // Matching is case-sensitive, and out is left alone for an unknown name.
    static const std::map<std::string, PrimitiveType, std::less<>> names{
        {"box", PrimitiveType::Box},         {"cube", PrimitiveType::Box},
        {"cylinder", PrimitiveType::Cylinder}, {"sphere", PrimitiveType::Sphere},
        {"plane", PrimitiveType::Plane},     {"capsule", PrimitiveType::Capsule},
        {"quad", PrimitiveType::Quad},       {"cone", PrimitiveType::Cone}};
    auto it = names.find(name);
    if (it == names.end()) return false;
    out = it->second;
    return true;
}

namespace {

/// Adds a triangle, turning it so it faces along `outward`.
void face(Mesh& m, uint32_t a, uint32_t b, uint32_t c, const Vec3& outward) {
    const Vec3 n = cross(m.vertices[b].position - m.vertices[a].position,
                         m.vertices[c].position - m.vertices[a].position);
    // A negative dot product means the corners wind inward, and swapping two of them reverses
    // that. A triangle of zero area, as at a sphere's pole, gives 0 and is added as it stands.
    if (dot(n, outward) < 0) std::swap(b, c);
    m.add_triangle(a, b, c);
}

uint32_t vert(Mesh& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
    m.vertices.push_back({p, n, uv, Vec4(1)});
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

Mesh make_box() {
    Mesh m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Each face gets four vertices of its own, 24 in total, since corners shared between faces
    // could not hold a flat normal for each.
    for (const Vec3& n : normals) {
        // Two axes spanning the face.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : normalized(cross(kUp, n));
        const Vec3 v = cross(n, u);
        const Vec3 c = n * 0.5f;
        uint32_t i0 = vert(m, c - u * 0.5f - v * 0.5f, n, {0, 0});
        uint32_t i1 = vert(m, c + u * 0.5f - v * 0.5f, n, {1, 0});
        uint32_t i2 = vert(m, c + u * 0.5f + v * 0.5f, n, {1, 1});
        uint32_t i3 = vert(m, c - u * 0.5f + v * 0.5f, n, {0, 1});
        face(m, i0, i1, i2, n);
        face(m, i0, i2, i3, n);
    }
    return m;
}

Mesh make_plane(int cells, float size) {
    Mesh m;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            const float fx = static_cast<float>(x) / cells, fz = static_cast<float>(z) / cells;
            vert(m, {(fx - 0.5f) * size, 0, (fz - 0.5f) * size}, kUp, {fx, fz});
        }
    // Vertices were added row by row in z, so the one at (x, z) has index z * row + x. Ten cells
    // give rows of 11, and the vertex at x 2, z 3 is number 35.
    const auto row = static_cast<uint32_t>(cells + 1);
    for (uint32_t z = 0; z < static_cast<uint32_t>(cells); ++z)
        for (uint32_t x = 0; x < static_cast<uint32_t>(cells); ++x) {
            const uint32_t a = z * row + x;
            face(m, a, a + 1, a + row + 1, kUp);
            face(m, a, a + row + 1, a + row, kUp);
        }
    return m;
}

/// A surface of revolution about y from a profile of (radius, y) points.
Mesh make_lathe(const std::vector<Vec2>& profile, int segments, bool cap_ends) {
    Mesh m;
    // The profile needs at least two points, because v is divided by rings - 1, and it must run
    // upward in y for the normals and caps to face outward.
    const size_t rings = profile.size();
    for (size_t r = 0; r < rings; ++r) {
        // Normal of the profile at this point, from its neighbours.
        const Vec2 prev = profile[r == 0 ? 0 : r - 1], next = profile[r + 1 < rings ? r + 1 : r];
        const Vec2 d = next - prev;
        // Turning the tangent a quarter turn gives the outward normal. The cone's tangent (-0.5,
        // 1) becomes (1, 0.5), which points out and up. Coinciding neighbours have no tangent, so
        // the next line substitutes a sideways normal.
        Vec2 pn = glm::normalize(Vec2(d.y, -d.x));
        if (glm::length(d) < 1e-6f) pn = Vec2(1, 0);
        // The first and last vertex of a ring share a position but have u 0 and 1, so the texture
        // closes at the seam instead of running backwards across the last segment. With 24
        // segments a ring has 25 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / segments;
            const Vec3 dir(std::sin(a), 0, std::cos(a));
            const Vec3 p = dir * profile[r].x + Vec3(0, profile[r].y, 0);
            Vec3 n = normalized(dir * pn.x + Vec3(0, pn.y, 0));
            vert(m, p, n, {static_cast<float>(s) / segments, static_cast<float>(r) / (rings - 1)});
        }
    }
    const auto row = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r + 1 < rings; ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            const uint32_t a = r * row + s;
            const Vec3 out = m.vertices[a].normal + m.vertices[a + row + 1].normal;
            face(m, a, a + 1, a + row + 1, out);
            face(m, a, a + row + 1, a + row, out);
        }
    if (cap_ends) {
        for (int end = 0; end < 2; ++end) {
            const Vec2 pr = end == 0 ? profile.front() : profile.back();
            // An end that closes to a point, such as the cone's tip, needs no cap. The other caps
            // get their own vertices because their normals point along y, unlike the side's.
            if (pr.x < 1e-5f) continue;
            const Vec3 n(0, end == 0 ? -1.0f : 1.0f, 0);
            const uint32_t centre = vert(m, {0, pr.y, 0}, n, {0.5f, 0.5f});
            std::vector<uint32_t> ring;
            for (int s = 0; s <= segments; ++s) {
                const float a = 2 * kPi * static_cast<float>(s) / segments;
                ring.push_back(vert(m, {std::sin(a) * pr.x, pr.y, std::cos(a) * pr.x}, n,
                                    {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}));
            }
            for (int s = 0; s < segments; ++s) face(m, centre, ring[s], ring[s + 1], n);
        }
    }
    return m;
}

Mesh make_sphere_profile(float radius, float half_height, int rings, int segments) {
    // A capsule's profile; half_height 0 gives a sphere.
    std::vector<Vec2> profile;
    for (int i = 0; i <= rings; ++i) {
        const float a = -kPi / 2 + kPi * static_cast<float>(i) / rings;
        float y = std::sin(a) * radius;
        y += i <= rings / 2 ? -half_height : half_height;
        // A capsule puts two points at the equator, and the gap between them becomes its straight
        // side. With radius and half_height 0.5 they sit at y -0.5 and 0.5, and the poles at -1
        // and 1. The test needs an even rings, so that the middle step falls on angle 0.
        if (i == rings / 2 && half_height > 0) {
            profile.push_back({std::cos(a) * radius, y - 0}); // lower ring at the equator
            profile.push_back({std::cos(a) * radius, std::sin(a) * radius + half_height});
            continue;
        }
        // The clamp stops a cosine rounded just below zero at a pole from giving a negative
        // radius.
        profile.push_back({std::max(0.0f, std::cos(a) * radius), y});
    }
    return make_lathe(profile, segments, false);
}

Mesh make_quad() {
    Mesh m;
    const Vec3 n(0, 0, -1);
    uint32_t a = vert(m, {-0.5f, -0.5f, 0}, n, {0, 0});
    uint32_t b = vert(m, {0.5f, -0.5f, 0}, n, {1, 0});
    uint32_t c = vert(m, {0.5f, 0.5f, 0}, n, {1, 1});
    uint32_t d = vert(m, {-0.5f, 0.5f, 0}, n, {0, 1});
    face(m, a, b, c, n);
    face(m, a, c, d, n);
    return m;
}

/// A regular polygon of n sides drawn through points at this many times a circle's
/// radius has the circle's area: the coarse forms keep their size on screen (a far
/// scorch mark of a few pixels keeps its pixels) while the outline strays both ways.
float same_area_radius(int n) {
    const float a = 2 * kPi / static_cast<float>(n);
    return std::sqrt(a / std::sin(a));
}

/// A round shape at a number of segments around (rings follow: two thirds as many).
/// `keep_area`: the coarse forms' rings are widened to the area of the round shape.
Mesh make_round(PrimitiveType type, int segments, bool keep_area) {
    // An even number of rings, so a capsule splits at its equator.
    const int rings = std::max(4, segments * 2 / 3 / 2 * 2);
    const float around = keep_area ? same_area_radius(segments) : 1.0f;
    // A sphere's profile is half a polygon of twice its rings.
    const float up_down = keep_area ? same_area_radius(2 * rings) : 1.0f;
    Mesh m;
    switch (type) {
    case PrimitiveType::Sphere: m = make_sphere_profile(0.5f * up_down, 0, rings, segments); break;
    case PrimitiveType::Capsule: m = make_sphere_profile(0.5f * up_down, 0.5f, rings, segments); break;
    case PrimitiveType::Cylinder: m = make_lathe({{0.5f, -1}, {0.5f, 1}}, segments, true); break;
    case PrimitiveType::Cone: m = make_lathe({{0.5f, 0}, {0.0f, 1}}, segments, true); break;
    default: return make_box();
    }
    for (Vertex& v : m.vertices) {
        v.position.x *= around;
        v.position.z *= around;
    }
    return m;
}

Mesh build(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Box: return make_box();
    case PrimitiveType::Plane: return make_plane(10, 10);
    case PrimitiveType::Quad: return make_quad();
    case PrimitiveType::Sphere:
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder:
    case PrimitiveType::Cone: {
        Mesh m = make_round(type, 24, false);
        // A circle of n segments misses the true outline by r (1 - cos(pi / n)): 3.4% of
        // the radius at 12, 7.6% at 8. Seen from 16 and 40 radii away through a 60 degree
        // view 720 pixels high, that is under a pixel and a half, on the outline only.
        m.lods = {{16, std::make_shared<const Mesh>(make_round(type, 12, true))},
                  {40, std::make_shared<const Mesh>(make_round(type, 8, true))}};
        // The round part's radius, not the box corner's distance.
        m.lod_size = 0.5f;
        return m;
    }
    }
    return make_box();
}

} // namespace

// The first request for a type builds the mesh and later ones return the same pointer. The cache
// has no lock, so two threads must not call this at once.
std::shared_ptr<const Mesh> primitive_mesh(PrimitiveType type) {
    static std::map<PrimitiveType, std::shared_ptr<const Mesh>> cache;
    auto& slot = cache[type];
    if (!slot) slot = std::make_shared<const Mesh>(build(type));
    return slot;
}

} // namespace zk

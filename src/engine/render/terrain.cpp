/*
 * Turns a square grid of heights into ground: it generates hills when no fitting grid is given,
 * answers height, slope and colour queries, and builds the meshes for the surface, trees and
 * grass. Each mesh is built on first request and cached, after making sure the heights exist;
 * rebuild() must follow a change of the settings or the old meshes stay in use. Placement is
 * hashed from the seed and an index rather than drawn from a running generator, so equal settings
 * give equal scenery.
 */
#include "engine/render/terrain.hpp"

#include "engine/math/hash.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace zk {

ZK_REFLECT_NAMED(Terrain, Component, "Terrain") {
    t.field("size", &Terrain::size);
    t.field("resolution", &Terrain::resolution);
    t.field("heights", &Terrain::heights);
    t.field("seed", &Terrain::seed);
    t.field("hill_frequency", &Terrain::hill_frequency);
    t.field("flat_centre", &Terrain::flat_centre);
    t.field("material", &Terrain::material);
    t.field("texture_tile", &Terrain::texture_tile);
    t.field("draw_trees_and_foliage", &Terrain::draw_trees_and_foliage);
    t.field("tree_count", &Terrain::tree_count);
    t.field("detail_density", &Terrain::detail_density);
    t.field("detail_distance", &Terrain::detail_distance);
    t.field("color_bands", &Terrain::color_bands);
    t.field("cliff_color", &Terrain::cliff_color);
    t.field("cliff_slope", &Terrain::cliff_slope);
    t.field("tree_kind", &Terrain::tree_kind);
    t.field("detail_min_height", &Terrain::detail_min_height);
    t.field("foliage_color", &Terrain::foliage_color);
}

// Copies the settings but not the cached meshes, which the copy builds for itself when asked. The
// list is written by hand, so a new setting has to be added here as well as to the reflection list
// above.
Terrain::Terrain(const Terrain& o)
    : Component(o), size(o.size), resolution(o.resolution), heights(o.heights), seed(o.seed),
      hill_frequency(o.hill_frequency), flat_centre(o.flat_centre), material(o.material), texture_tile(o.texture_tile),
      draw_trees_and_foliage(o.draw_trees_and_foliage), tree_count(o.tree_count),
      detail_density(o.detail_density), detail_distance(o.detail_distance), color_bands(o.color_bands),
      cliff_color(o.cliff_color), cliff_slope(o.cliff_slope), tree_kind(o.tree_kind),
      detail_min_height(o.detail_min_height), foliage_color(o.foliage_color) {}

// Gives the first active and enabled terrain the engine lists, or null when there is no engine or
// no such terrain.
Terrain* Terrain::active_terrain() {
    Engine* e = Engine::current_or_null();
    if (!e) return nullptr;
    for (Terrain* t : e->find_objects_of_type<Terrain>())
        if (t->is_active_and_enabled()) return t;
    return nullptr;
}

namespace {
uint32_t mix(uint32_t x) { return mix_bits(x); }
// Keeps 24 bits, which a float holds exactly. Both ends are included, so the result can be exactly
// 1.
float unit(uint32_t h) { return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff); }
} // namespace

// Works in fractions of the side, from 0 to 1, so the same seed gives the same hills at any
// resolution, merely sampled more finely. The sum of bumps is scaled to a peak of 1 first and
// flattened in the middle afterwards, so the final peak can be lower than 1. At least two samples
// per side are needed for the divisions by resolution - 1.
std::vector<float> hill_heights(int resolution, int seed, float hill_frequency, float flat_centre) {
    resolution = std::max(2, resolution);
    const size_t n = static_cast<size_t>(resolution) * resolution;
    std::vector<float> heights(n, 0.0f);
    // A sum of a few soft bumps: gentle hills that keep a flat-ish middle to stand on.
    const uint32_t s = static_cast<uint32_t>(seed);
    // A frequency of 3 gives 18 bumps; 0.5 would give none, so one is forced.
    const int bumps = std::max(1, static_cast<int>(hill_frequency * hill_frequency * 2));
    for (int b = 0; b < bumps; ++b) {
        const float cx = unit(mix(s * 7919u + b * 3u)), cz = unit(mix(s * 104729u + b * 5u + 1));
        // At frequency 2 the radius lies between 0.3 and 0.7 of the side, so more bumps also means
        // narrower ones.
        const float radius = (0.6f + 0.8f * unit(mix(s + b * 11u + 2))) / std::max(0.5f, hill_frequency);
        const float h = 0.35f + 0.65f * unit(mix(s * 31u + b * 13u + 3));
        for (int z = 0; z < resolution; ++z)
            for (int x = 0; x < resolution; ++x) {
                const float fx = static_cast<float>(x) / (resolution - 1) - cx;
                const float fz = static_cast<float>(z) / (resolution - 1) - cz;
                const float d2 = (fx * fx + fz * fz) / (radius * radius);
                // The bump has no hard edge: at one radius from its centre about 5% of its height
                // is left.
                heights[static_cast<size_t>(z) * resolution + x] += h * std::exp(-d2 * 3);
            }
    }
    float hi = 0;
    for (float v : heights) hi = std::max(hi, v);
    if (hi > 0)
        for (float& v : heights) v /= hi;
    if (flat_centre > 0)
        for (int z = 0; z < resolution; ++z)
            for (int x = 0; x < resolution; ++x) {
                const float fx = static_cast<float>(x) / (resolution - 1) - 0.5f;
                const float fz = static_cast<float>(z) / (resolution - 1) - 0.5f;
                const float d = std::sqrt(fx * fx + fz * fz);
                // Flat up to `flat_centre` from the middle, then a smooth rise to full height at
                // twice that distance. With 0.2, a distance of 0.3 gives t = 0.5 and half the
                // height, and from 0.4 on nothing changes.
                const float t = clamp01((d - flat_centre) / flat_centre);
                heights[static_cast<size_t>(z) * resolution + x] *= t * t * (3 - 2 * t);
            }
    return heights;
}

void Terrain::awake() { ensure_heights(); }

// Only the number of heights is checked. A grid that fits is kept even if the seed or frequency
// has changed since, so `heights` must be emptied to get new hills. An empty grid is filled
// silently, one of the wrong size with a warning.
void Terrain::ensure_heights() {
    resolution = std::max(2, resolution);
    const size_t n = static_cast<size_t>(resolution) * resolution;
    if (heights.size() == n) return;
    if (!heights.empty()) {
        log_warning("Terrain on '" + game_object().path() + "': " + std::to_string(heights.size()) +
                    " heights for a " + std::to_string(resolution) + "x" + std::to_string(resolution) +
                    " grid; generating hills instead");
    }
    heights = hill_heights(resolution, seed, hill_frequency, flat_centre);
}

// Coordinates past the border read the nearest edge sample, which lets surface_mesh() ask for
// neighbours of edge vertices. Before the heights exist the answer is 0.
float Terrain::height_sample(int x, int z) const {
    x = clamp(x, 0, resolution - 1);
    z = clamp(z, 0, resolution - 1);
    const size_t i = static_cast<size_t>(z) * resolution + x;
    return i < heights.size() ? heights[i] : 0.0f;
}

Heightfield Terrain::heightfield() {
    ensure_heights();
    Heightfield h;
    h.size = size;
    h.resolution = resolution;
    h.heights = heights;
    return h;
}

// Returns a world-space height. Only the position of the transform is taken into account, not its
// rotation or scale. Outside the ground, or while the grid doesn't fit the resolution, the answer
// is the terrain's own base height.
float Terrain::sample_height(const Vec3& world) const {
    const Vec3 o = transform().position();
    const float lx = world.x - o.x, lz = world.z - o.z;
    if (lx < 0 || lz < 0 || lx > size.x || lz > size.z || heights.size() != static_cast<size_t>(resolution) * resolution)
        return o.y;
    // Shares the collider's triangle split, so drawn ground and solid ground agree; reads
    // the grid in place (soldiers ask every frame).
    return o.y + Heightfield::height_at(heights.data(), resolution, size, lx, lz);
}

// Compares the ground one grid cell to either side, so the run is 2 * e and goes into the y part.
// With e = 1 and a slope rising 1 metre per metre along x, hx is 2 and the vector (-2, 2, 0) leans
// 45 degrees.
Vec3 Terrain::normal_at(const Vec3& world) const {
    const float e = size.x / (resolution - 1);
    const float hx = sample_height(world + Vec3(e, 0, 0)) - sample_height(world - Vec3(e, 0, 0));
    const float hz = sample_height(world + Vec3(0, 0, e)) - sample_height(world - Vec3(0, 0, e));
    return normalized(Vec3(-hx, 2 * e, -hz));
}

// Each band holds a height in x and a colour in y, z and w, and the bands must be sorted by rising
// height. Between two bands the colours blend; below the first and above the last the end colour
// holds. Without bands the ground is white.
Vec4 Terrain::ground_color(float height, float up) const {
    Vec4 c(1);
    if (!color_bands.empty()) {
        const Vec4* lo = &color_bands.front();
        if (height <= lo->x) {
            c = Vec4(lo->y, lo->z, lo->w, 1);
        } else {
            c = Vec4(color_bands.back().y, color_bands.back().z, color_bands.back().w, 1);
            for (size_t i = 1; i < color_bands.size(); ++i) {
                const Vec4& a = color_bands[i - 1];
                const Vec4& b = color_bands[i];
                // Finds the first band at or above the height. Two bands at the same height are
                // therefore never blended and make a hard edge between their colours.
                if (height > b.x) continue;
                const float t = b.x > a.x ? clamp01((height - a.x) / (b.x - a.x)) : 1.0f;
                c = Vec4(glm::mix(Vec3(a.y, a.z, a.w), Vec3(b.y, b.z, b.w), t), 1);
                break;
            }
        }
    }
    if (cliff_color.a > 0) {
        // Blend into rock over the last eight degrees before the cliff angle.
        const float steep = std::acos(clamp(up, -1.0f, 1.0f)) * kRad2Deg;
        // With a cliff angle of 40, a slope of 32 degrees shows no rock, 36 half and 40 all of it,
        // each scaled by the alpha of the cliff colour. `up` is clamped before acos() because a
        // rounded normal can slightly exceed 1, which would give NaN.
        const float t = clamp01((steep - (cliff_slope - 8)) / 8) * cliff_color.a;
        c = Vec4(glm::mix(Vec3(c), Vec3(cliff_color.r, cliff_color.g, cliff_color.b), t), 1);
    }
    return c;
}

// Drops the cached meshes but keeps the heights. Meshes already handed out live on with their
// holders, while references to the patch lists see them empty until the next request.
void Terrain::rebuild() {
    surface_.reset();
    grass_.reset();
    surface_patches_.clear();
    tree_patches_.clear();
}

std::shared_ptr<const Mesh> Terrain::surface_mesh() {
    if (surface_) return surface_;
    // Comes before `resolution` is read, since it may raise that value or generate the heights.
    const Heightfield hf = heightfield();
    std::vector<Vec3> positions;
    std::vector<int> indices;
    hf.triangles(positions, indices);
    auto m = std::make_shared<Mesh>();
    const int r = resolution;
    const Vec2 sp = hf.spacing();
    m->vertices.reserve(positions.size());
    for (int z = 0; z < r; ++z)
        for (int x = 0; x < r; ++x) {
            Vertex v;
            // Vertices are stored row by row, z * r + x, and surface_patches() relies on that
            // order to pick its samples.
            v.position = positions[static_cast<size_t>(z) * r + x];
            const float hx = (height_sample(x + 1, z) - height_sample(x - 1, z)) * size.y;
            const float hz = (height_sample(x, z + 1) - height_sample(x, z - 1)) * size.y;
            // The differences span two cells, hence the 2: with a spacing of 2 metres and a rise
            // of 4 across both cells, the vector is (-2, 2, 0), a 45 degree slope.
            v.normal = normalized(Vec3(-hx / sp.x, 2, -hz / sp.y));
            v.uv = Vec2(v.position.x, v.position.z) / texture_tile;
            v.color = ground_color(v.position.y, v.normal.y);
            m->vertices.push_back(v);
        }
    for (int i : indices) m->indices.push_back(static_cast<uint32_t>(i));
    surface_ = m;
    return surface_;
}

namespace {

/// The part of a 0..1 height grid's surface within one patch, every `step`th sample:
/// how far (in grid heights) the full grid strays from it at most.
float coarse_error(const std::vector<float>& h, int r, int x0, int z0, int nx, int nz, int step) {
    float worst = 0;
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) {
            // `step` must divide both patch sides. The far edge belongs to the last coarse cell:
            // with nx = 8 and step 4, x = 8 gives cell 1 and fx = 1 instead of a cell 2 that would
            // read past the patch.
            const int cx = std::min(x / step, nx / step - 1), cz = std::min(z / step, nz / step - 1);
            const float fx = static_cast<float>(x - cx * step) / step, fz = static_cast<float>(z - cz * step) / step;
            auto at = [&](int i, int j) {
                return h[static_cast<size_t>(z0 + (cz + j) * step) * r + x0 + (cx + i) * step];
            };
            // The collider's split of each cell, along (1, 0)-(0, 1).
            const float coarse = fx + fz <= 1 ? at(0, 0) + (at(1, 0) - at(0, 0)) * fx + (at(0, 1) - at(0, 0)) * fz
                                              : at(1, 1) + (at(0, 1) - at(1, 1)) * (1 - fx) + (at(1, 0) - at(1, 1)) * (1 - fz);
            worst = std::max(worst, std::abs(h[static_cast<size_t>(z0 + z) * r + x0 + x] - coarse));
        }
    return worst;
}

/// A coarse form seen through a 60 degree view 720 pixels high strays by about a pixel
/// from this many times its height error away.
constexpr float kPixelDistancePerError = 600;

} // namespace

// Works in two passes. The first measures how far each coarser form strays, because the skirt
// depth depends on the worst error over all patches; the second builds the meshes with that depth.
const std::vector<std::shared_ptr<const Mesh>>& Terrain::surface_patches() {
    if (!surface_patches_.empty()) return surface_patches_;
    const auto full = surface_mesh();
    const int r = resolution, cells = r - 1;
    if (cells < 1 || full->vertices.size() != static_cast<size_t>(r) * r) return surface_patches_;
    const int n = std::min(kPatchCells, cells);
    struct Patch {
        int x0, z0, nx, nz;
        std::vector<std::pair<int, float>> levels; // step, error in metres
    };
    std::vector<Patch> patches;
    float deepest = 0;
    for (int z0 = 0; z0 < cells; z0 += n)
        for (int x0 = 0; x0 < cells; x0 += n) {
            // Patches at the far sides take what is left: 40 cells in patches of 16 give 16, 16
            // and 8.
            Patch p{x0, z0, std::min(n, cells - x0), std::min(n, cells - z0), {}};
            // The step doubles while it divides both sides, so an 8 by 8 patch gets steps 2, 4 and
            // 8, and one with an odd side has just its full form.
            for (int step = 2; p.nx % step == 0 && p.nz % step == 0; step *= 2) {
                const float e = coarse_error(heights, r, x0, z0, p.nx, p.nz, step) * size.y;
                p.levels.push_back({step, e});
                deepest = std::max(deepest, e);
            }
            patches.push_back(std::move(p));
        }
    // Deep enough to reach under the largest step between two forms, and a little more.
    const float skirt = deepest + 0.25f + size.y * 0.005f;
    // Takes vertices from the full surface, so neighbouring patches share positions, normals and
    // colours along their common edge. All forms hang equally deep skirts, since a neighbour may
    // be drawn at another level and leave a gap between the edges.
    auto build = [&](const Patch& p, int step) {
        auto m = std::make_shared<Mesh>();
        const int cx = p.nx / step, cz = p.nz / step, row = cx + 1;
        for (int j = 0; j <= cz; ++j)
            for (int i = 0; i <= cx; ++i)
                m->vertices.push_back(full->vertices[static_cast<size_t>(p.z0 + j * step) * r + p.x0 + i * step]);
        for (int j = 0; j < cz; ++j)
            for (int i = 0; i < cx; ++i) {
                const auto a = static_cast<uint32_t>(j * row + i), i10 = a + 1, i01 = a + static_cast<uint32_t>(row),
                           i11 = i01 + 1;
                // Splits the cell along the same diagonal that coarse_error() measures, and winds
                // both triangles to face up.
                m->add_triangle(a, i01, i10);
                m->add_triangle(i10, i01, i11);
            }
        // The skirt: a strip hanging down from each edge, facing out of the patch.
        auto hang = [&](int ia, int ib, const Vec3& out) {
            // Copies rather than references, because the push_back calls below may move the vertex
            // storage. The copies keep the edge's normal and colour, so the skirt is shaded like
            // the ground above it.
            Vertex a = m->vertices[static_cast<size_t>(ia)], b = m->vertices[static_cast<size_t>(ib)];
            a.position.y -= skirt;
            b.position.y -= skirt;
            const auto a2 = static_cast<uint32_t>(m->vertices.size());
            m->vertices.push_back(a);
            m->vertices.push_back(b);
            const auto ua = static_cast<uint32_t>(ia), ub = static_cast<uint32_t>(ib);
            // The edge crossed with the downward side shows which way the strip would face. For an
            // edge along +x at the near border that is -z, which matches `out`, so the first order
            // is used; on the opposite border the same edge needs the reverse.
            const Vec3 n1 = cross(m->vertices[ub].position - m->vertices[ua].position, a.position - m->vertices[ua].position);
            if (dot(n1, out) >= 0) {
                m->add_triangle(ua, ub, a2);
                m->add_triangle(ub, a2 + 1, a2);
            } else {
                m->add_triangle(ua, a2, ub);
                m->add_triangle(ub, a2, a2 + 1);
            }
        };
        for (int i = 0; i < cx; ++i) {
            hang(i, i + 1, Vec3(0, 0, -1));
            hang(cz * row + i, cz * row + i + 1, Vec3(0, 0, 1));
        }
        for (int j = 0; j < cz; ++j) {
            hang(j * row, (j + 1) * row, Vec3(-1, 0, 0));
            hang(j * row + cx, (j + 1) * row + cx, Vec3(1, 0, 0));
        }
        return m;
    };
    for (const Patch& p : patches) {
        auto m = build(p, 1);
        m->lod_size = 1;
        float from = 0;
        for (const auto& [step, error] : p.levels) {
            // Starts never decrease from one level to the next: errors of 0.1 and then 0.05 metres
            // give 60 and 60, not 60 and 30.
            from = std::max(from, error * kPixelDistancePerError);
            m->lods.push_back({from, build(p, step)});
        }
        surface_patches_.push_back(m);
    }
    return surface_patches_;
}

// Merges the trees of each patch of ground into one mesh per level of detail. Trees that are
// skipped still use up their index, so fewer than `tree_count` may stand, but the others keep
// their places.
const std::vector<std::shared_ptr<const Mesh>>& Terrain::tree_patches() {
    if (!tree_patches_.empty() || tree_count <= 0) return tree_patches_;
    ensure_heights();
    // The cylinder sets the number of levels for whole trees; a shape with fewer forms repeats its
    // coarsest.
    const size_t levels = 1 + primitive_mesh(PrimitiveType::Cylinder)->lods.size();
    auto form = [](PrimitiveType type, size_t level) {
        auto m = primitive_mesh(type);
        return level == 0 ? m : m->lods[std::min(level, m->lods.size()) - 1].mesh;
    };
    const Vec3 o = transform().position();
    // As wide as a surface patch, measured along x and used for both directions.
    const float patch = size.x / static_cast<float>(std::max(1, resolution - 1)) * kPatchCells;
    const int across = std::max(1, static_cast<int>(std::ceil(size.x / patch)));
    // Per patch, the trees at every level of detail.
    std::map<int, std::vector<std::shared_ptr<Mesh>>> by_patch;
    std::map<int, float> crown;
    for (int i = 0; i < tree_count; ++i) {
        const float u = unit(mix(static_cast<uint32_t>(seed) * 977u + i * 2u));
        const float v = unit(mix(static_cast<uint32_t>(seed) * 613u + i * 2u + 1));
        // Keep the middle of the map clear for play.
        if (std::abs(u - 0.5f) < 0.15f && std::abs(v - 0.5f) < 0.15f) continue;
        const Vec3 local(u * size.x, 0, v * size.z);
        // The query wants world coordinates, whereas the mesh is built relative to the terrain, so
        // the origin is added and taken off again.
        const float ground = sample_height(o + local) - o.y;
        if (ground < detail_min_height) continue;
        // Numbers the patches row by row: with 4 across and 50 metre patches, a tree at x = 120, z
        // = 60 gets 1 * 4 + 2 = 6.
        const int key = static_cast<int>(local.z / patch) * across + static_cast<int>(local.x / patch);
        auto& forms = by_patch[key];
        if (forms.empty())
            for (size_t l = 0; l < levels; ++l) forms.push_back(std::make_shared<Mesh>());
        // Height runs from 4 to 8. It comes from the index alone, like shade and lean, so a new
        // seed moves the trees without changing their shapes.
        const float h = 4 + 4 * unit(mix(i * 17u + 5));
        crown[key] = std::max(crown[key], h * 0.5f);
        const float shade = 0.8f + 0.35f * unit(mix(i * 29u + 7));
        const Vec4 leaves(foliage_color.r * shade * 0.7f, foliage_color.g * shade * 0.7f, foliage_color.b * shade * 0.7f, 1);
        const Mat4 base = glm::translate(Mat4(1), Vec3(local.x, ground, local.z));
        const float lean = (unit(mix(i * 41u + 3)) - 0.5f) * 0.5f;
        // The transforms are the same at each level and only the primitives get simpler, so a tree
        // keeps its place and proportions when the detail changes.
        for (size_t l = 0; l < levels; ++l) {
            Mesh& m = *forms[l];
            const auto trunk = form(PrimitiveType::Cylinder, l);
            if (tree_kind == 2) { // palm: a tall thin leaning trunk under a flat crown
                const auto leaf = form(PrimitiveType::Sphere, l);
                const Mat4 trunk_at = glm::rotate(base, lean, Vec3(0, 0, 1));
                m.append(*trunk, glm::scale(glm::translate(trunk_at, Vec3(0, h * 0.45f, 0)), Vec3(0.3f, h * 0.45f, 0.3f)),
                         Vec4(0.48f, 0.38f, 0.26f, 1));
                const Mat4 top = glm::translate(trunk_at, Vec3(0, h * 0.9f, 0));
                // Three long flat crowns turned by 0, 60 and 120 degrees; each reaches out to both
                // sides, which makes a six-pointed star.
                for (int f = 0; f < 3; ++f)
                    m.append(*leaf, glm::scale(glm::rotate(top, f * kPi / 3, kUp), Vec3(h * 0.75f, h * 0.12f, h * 0.22f)),
                             leaves);
            } else if (tree_kind == 1) { // broadleaf: a short trunk under two round crowns
                const auto ball = form(PrimitiveType::Sphere, l);
                m.append(*trunk, glm::scale(glm::translate(base, Vec3(0, h * 0.25f, 0)), Vec3(0.45f, h * 0.25f, 0.45f)),
                         Vec4(0.34f, 0.24f, 0.15f, 1));
                m.append(*ball, glm::scale(glm::translate(base, Vec3(0, h * 0.7f, 0)), Vec3(h * 0.75f, h * 0.6f, h * 0.75f)),
                         leaves);
                m.append(*ball, glm::scale(glm::translate(base, Vec3(h * 0.15f, h * 0.95f, -h * 0.1f)), Vec3(h * 0.45f)),
                         leaves * Vec4(1.1f, 1.1f, 1.1f, 1));
            } else {
                const auto cone = form(PrimitiveType::Cone, l);
                m.append(*trunk, glm::scale(glm::translate(base, Vec3(0, h * 0.2f, 0)), Vec3(0.4f, h * 0.2f, 0.4f)),
                         Vec4(0.36f, 0.25f, 0.15f, 1));
                m.append(*cone, glm::scale(glm::translate(base, Vec3(0, h * 0.3f, 0)), Vec3(h * 0.45f, h * 0.75f, h * 0.45f)),
                         leaves);
            }
        }
    }
    const auto& lods = primitive_mesh(PrimitiveType::Cylinder)->lods;
    // The full mesh doubles as the holder of its coarser forms. Their starts come from the
    // cylinder, and half the height of the patch's tallest tree serves as the size.
    for (auto& [key, forms] : by_patch) {
        auto& m = forms.front();
        m->lod_size = crown[key];
        for (size_t l = 1; l < forms.size(); ++l) m->lods.push_back({lods[l - 1].from, forms[l]});
        tree_patches_.push_back(m);
    }
    return tree_patches_;
}

// Unlike the trees, all grass goes into a single mesh without coarser forms.
std::shared_ptr<const Mesh> Terrain::grass_mesh() {
    if (grass_) return grass_;
    ensure_heights();
    auto m = std::make_shared<Mesh>();
    auto quad = primitive_mesh(PrimitiveType::Quad);
    const Vec3 o = transform().position();
    // Density counts tufts per 100 square metres: 100 by 100 metres at density 2 gives 200. The
    // loop caps the number at 20000, which bounds the mesh on large terrains.
    const int count = static_cast<int>(size.x * size.z / 100 * detail_density);
    for (int i = 0; i < std::min(count, 20000); ++i) {
        const float u = unit(mix(static_cast<uint32_t>(seed) * 131u + i * 3u));
        const float v = unit(mix(static_cast<uint32_t>(seed) * 137u + i * 3u + 1));
        const float turn = unit(mix(i * 3u + 2)) * 180;
        const Vec3 local(u * size.x, 0, v * size.z);
        const float ground = sample_height(o + local) - o.y;
        if (ground < detail_min_height) continue;
        const float shade = 0.75f + 0.25f * unit(mix(i * 7u + 9));
        const Vec4 col(foliage_color.r * shade, foliage_color.g * shade, foliage_color.b * shade, 1);
        // A quad one unit high, scaled to 0.7, reaches 0.35 below its centre, so lifting it by
        // 0.32 sinks the foot 0.03 into the ground and hides the lower edge.
        Mat4 base = glm::translate(Mat4(1), Vec3(local.x, ground + 0.32f, local.z));
        base = glm::rotate(base, turn * kDeg2Rad, kUp);
        // Two crossed quads make a tuft visible from every side.
        m->append(*quad, glm::scale(base, Vec3(1.0f, 0.7f, 1)), col);
        m->append(*quad, glm::scale(glm::rotate(base, kPi / 2, kUp), Vec3(1.0f, 0.7f, 1)), col);
    }
    grass_ = m;
    return grass_;
}

} // namespace zk

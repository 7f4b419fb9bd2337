/*
 * Turns static scene triangles into a tiled Detour mesh and answers nearest-point, path and ray
 * queries on it. Most entry points only mark the mesh dirty; the next query, or a frame end with
 * agents present, calls ensure_built, which collects geometry and builds. A build fixes one shared
 * config, sorts triangles into tiles, runs Recast per tile on several threads, then adds the tiles
 * to the mesh on the calling thread. The mesh and its query object live and die together, and the
 * generation counter tells users when polygon references and pointers they hold have gone stale.
 */
#include "engine/nav/navigation.hpp"
#include "engine/core/reflection.hpp"

#include "engine/content/content.hpp"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace zk {

// The address of a vertex's x is handed to Recast and Detour as a float array, so padding or an
// extra member in Vec3 would make them read wrong coordinates.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "Recast reads vertices as packed floats");

namespace {

// Polygon flag shared by the tile builder, which sets it, and the query filter, which demands it.
// A polygon without it is invisible to queries.
constexpr unsigned short kPolyWalk = 1;
// Size of the query's search node pool. A path search that runs out of nodes stops early and
// yields a partial path.
constexpr int kMaxNodes = 8192;

void free_mesh(dtNavMesh* m) {
    dtFreeNavMesh(m);
}
void free_query(dtNavMeshQuery* q) {
    dtFreeNavMeshQuery(q);
}

// ---------------------------------------------------------------------------
// Tile building

/// Everything one tile's build needs, fixed before the workers start.
struct BuildConfig {
    // Holds the values common to all tiles. The x and z bounds are filled in by build_tile on its
    // own copy; only the y bounds are set here.
    rcConfig rc{};
    Vec3 origin{0}; // corner of tile (0, 0)
    float tile_world = 0;
    int tiles_x = 0, tiles_z = 0;
    float agent_radius = 0, agent_height = 0, max_climb = 0;
};

// Result of one tile. Null data means the tile has nothing to add; otherwise the block came from
// Detour's allocator and belongs to whoever holds this struct until a mesh accepts it.
struct TileData {
    unsigned char* data = nullptr;
    int size = 0;
    int polygons = 0;
};

/// Owns the Recast intermediates of one tile build.
struct TileScratch {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    // Runs on every early return of build_tile, so a failed step leaks nothing. The Recast free
    // functions accept null, which covers steps not reached.
    ~TileScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// Runs on several threads at once: it only reads the shared config, geometry and triangle list,
// and everything it changes is local. Any failing step returns an empty tile, so one bad tile
// leaves a hole instead of stopping the build.
TileData build_tile(const BuildConfig& bc, const NavGeometry& geo, const std::vector<int>& tris,
                    int tx, int tz) {
    TileData out;
    if (tris.empty()) return out;
    rcContext ctx(false);
    rcConfig cfg = bc.rc;
    // The tile is voxelized with a margin on each side so that erosion and region building see the
    // neighbouring ground and edges line up across tiles. With the default settings the margin is
    // 6 cells of 0.5 m, or 3 m; tile 1 from origin 0 covers 64 to 128 m and is sampled from 61 to
    // 131 m, which is exactly its 140 cells.
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = bc.origin.x + static_cast<float>(tx) * bc.tile_world - border;
    cfg.bmin[2] = bc.origin.z + static_cast<float>(tz) * bc.tile_world - border;
    cfg.bmax[0] = bc.origin.x + static_cast<float>(tx + 1) * bc.tile_world + border;
    cfg.bmax[2] = bc.origin.z + static_cast<float>(tz + 1) * bc.tile_world + border;

    std::vector<int> indices;
    std::vector<unsigned char> areas;
    indices.reserve(tris.size() * 3);
    areas.reserve(tris.size());
    // Copies the areas rather than pointing into the geometry, because the slope test below
    // overwrites them and the same triangle may be in use by another tile's worker. Vertices are
    // shared and indexed unchanged.
    for (int t : tris) {
        indices.insert(indices.end(), geo.indices.begin() + 3 * t, geo.indices.begin() + 3 * t + 3);
        areas.push_back(geo.areas[static_cast<size_t>(t)]);
    }
    const float* verts = &geo.vertices[0].x;
    const int nverts = static_cast<int>(geo.vertices.size());
    const int ntris = static_cast<int>(areas.size());

    TileScratch s;
    s.solid = rcAllocHeightfield();
    if (!s.solid || !rcCreateHeightfield(&ctx, *s.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                         cfg.cs, cfg.ch))
        return out;
    // Marks triangles steeper than the limit as unwalkable. They are still rasterized, since they
    // must go on blocking movement and headroom.
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, indices.data(), ntris,
                               areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, indices.data(), areas.data(), ntris, *s.solid,
                              cfg.walkableClimb))
        return out;
    // The order matters: low obstacles are first made walkable so agents can step over them, then
    // spans beside a drop and spans without headroom are taken out again. Run the other way, the
    // first filter could bring back what the others removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *s.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *s.solid);

    s.chf = rcAllocCompactHeightfield();
    if (!s.chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid, *s.chf))
        return out;
    // Shrinks the walkable area by the agent's radius, so later queries can treat the agent as a
    // point. It has to come before the distance field and regions, which are built from what
    // remains.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *s.chf)) return out;
    if (!rcBuildDistanceField(&ctx, *s.chf)) return out;
    if (!rcBuildRegions(&ctx, *s.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return out;

    s.cset = rcAllocContourSet();
    if (!s.cset ||
        !rcBuildContours(&ctx, *s.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *s.cset))
        return out;
    // No contours means no walkable ground in this tile, an ordinary case and not an error.
    if (s.cset->nconts == 0) return out;
    s.pmesh = rcAllocPolyMesh();
    if (!s.pmesh || !rcBuildPolyMesh(&ctx, *s.cset, cfg.maxVertsPerPoly, *s.pmesh)) return out;
    s.dmesh = rcAllocPolyMeshDetail();
    if (!s.dmesh || !rcBuildPolyMeshDetail(&ctx, *s.pmesh, *s.chf, cfg.detailSampleDist,
                                           cfg.detailSampleMaxError, *s.dmesh))
        return out;
    // Detour stores vertex indices in 16 bits with 0xffff reserved, so a tile with that many
    // vertices cannot be encoded.
    if (s.pmesh->npolys == 0 || s.pmesh->nverts >= 0xffff) return out;

    // Recast leaves the flags at zero, and the query filter would then reject every polygon.
    for (int i = 0; i < s.pmesh->npolys; ++i)
        s.pmesh->flags[i] = s.pmesh->areas[i] != RC_NULL_AREA ? kPolyWalk : 0;

    dtNavMeshCreateParams p{};
    p.verts = s.pmesh->verts;
    p.vertCount = s.pmesh->nverts;
    p.polys = s.pmesh->polys;
    p.polyAreas = s.pmesh->areas;
    p.polyFlags = s.pmesh->flags;
    p.polyCount = s.pmesh->npolys;
    p.nvp = s.pmesh->nvp;
    p.detailMeshes = s.dmesh->meshes;
    p.detailVerts = s.dmesh->verts;
    p.detailVertsCount = s.dmesh->nverts;
    p.detailTris = s.dmesh->tris;
    p.detailTriCount = s.dmesh->ntris;
    // These three are in metres, taken from the settings, while the same limits in the Recast
    // config are counted in voxels.
    p.walkableHeight = bc.agent_height;
    p.walkableRadius = bc.agent_radius;
    p.walkableClimb = bc.max_climb;
    // Detour's tile y is the world's z axis. The coordinates must match the grid used for the
    // bounds, or neighbouring tiles would not be linked.
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    rcVcopy(p.bmin, s.pmesh->bmin);
    rcVcopy(p.bmax, s.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
        out = TileData{};
        return out;
    }
    out.polygons = s.pmesh->npolys;
    return out;
}

// Smallest power of two not below v: 9 gives 16, 16 stays 16, and 0 gives 1.
unsigned next_pow2(unsigned v) {
    unsigned p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Rounds down, so it is exact only for powers of two, which is what next_pow2 feeds it: 16 gives
// 4.
unsigned ilog2(unsigned v) {
    unsigned r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

Vec3 to_vec(const float* p) {
    return Vec3(p[0], p[1], p[2]);
}

} // namespace

// ---------------------------------------------------------------------------
// Settings

NavBuildSettings NavBuildSettings::from_json(const nlohmann::json& nav, const std::string& file,
                                             const std::string& place,
                                             std::vector<ContentError>& errors) {
    NavBuildSettings s;
    // A scene without a navigation section is valid and gets the defaults with no error.
    if (nav.is_null()) return s;
    if (!nav.is_object()) {
        errors.push_back({file, place, "expected an object"});
        return s;
    }
    struct Key {
        const char* name;
        float* value;
        float min, max;
    };
    // Each entry points straight at a field of the result, so one range check serves all the float
    // settings. The whole-number tile size is handled apart.
    const Key keys[] = {
        {"agentRadius", &s.agent_radius, 0.0f, 100.0f},
        {"agentHeight", &s.agent_height, 0.01f, 100.0f},
        {"maxClimb", &s.max_climb, 0.0f, 100.0f},
        {"maxSlope", &s.max_slope, 0.0f, 90.0f},
        {"cellSize", &s.cell_size, 0.01f, 10.0f},
        {"cellHeight", &s.cell_height, 0.01f, 10.0f},
    };
    for (auto it = nav.begin(); it != nav.end(); ++it) {
        const std::string where = place + "/" + it.key();
        if (it.key() == "tileSize") {
            if (!json_integer(*it, 16, 1024))
                errors.push_back({file, where, "expected a whole number of cells from 16 to 1024"});
            else
                s.tile_size = static_cast<int>(*json_integer(*it, 16, 1024));
            continue;
        }
        const Key* key = nullptr;
        for (const Key& k : keys)
            if (it.key() == k.name) key = &k;
        // Unknown keys are reported, so a misspelt setting does not silently fall back to its
        // default. The loop goes on and gathers the remaining errors too.
        if (!key) {
            errors.push_back({file, where, "unknown navigation setting"});
            continue;
        }
        if (!json_float(*it) || *json_float(*it) < key->min || *json_float(*it) > key->max) {
            errors.push_back({file, where,
                              "expected a number from " + std::to_string(key->min) + " to " +
                                  std::to_string(key->max)});
            continue;
        }
        *key->value = *json_float(*it);
    }
    return s;
}

// Starts at the second corner, so an empty path or a single corner has length 0.
float NavPath::length() const {
    float sum = 0;
    for (size_t i = 1; i < corners.size(); ++i)
        sum += distance(corners[i - 1], corners[i]);
    return sum;
}

// ---------------------------------------------------------------------------
// Subsystem

Navigation::Navigation(Engine& engine)
    : engine_(engine), mesh_(nullptr, free_mesh), query_(nullptr, free_query),
      filter_(std::make_unique<dtQueryFilter>()) {
    filter_->setIncludeFlags(kPolyWalk);
    filter_->setExcludeFlags(0);
    // Made while a scene runs: when no load follows (an agent spawned later), the
    // settings come from the running scene's file at the first build.
    settings_from_file_ = !engine.scene_name().empty();
}

Navigation::~Navigation() = default;

// Names the scene for log messages: its file if the content knows it, else the scene's name, else
// a general phrase.
std::string Navigation::scene_file() const {
    if (engine_.scene_name().empty()) return "the scene";
    if (const SceneEntry* entry = engine_.content().find_scene(engine_.scene_name()))
        return "scenes/" + entry->file;
    return "scene '" + engine_.scene_name() + "'";
}

// Replaces all settings, not just the keys present: a missing section becomes a null value, which
// from_json turns into the defaults. Errors are logged and loading continues.
void Navigation::read_scene_settings(const nlohmann::json& settings) {
    std::vector<ContentError> errors;
    const nlohmann::json nav = settings.is_object() && settings.contains("navigation")
                                   ? settings["navigation"]
                                   : nlohmann::json();
    settings_ = NavBuildSettings::from_json(nav, scene_file(), "/settings/navigation", errors);
    for (const ContentError& e : errors)
        log_error(e.text());
}

// The settings arrive with the call, so the pending read from the file is cancelled. Nothing is
// built here; the dirty flag leaves that to the next frame end with agents, or to the first query.
void Navigation::scene_loaded(Engine&, const nlohmann::json& settings) {
    settings_from_file_ = false;
    read_scene_settings(settings);
    drop();
    dirty_ = true;
}

void Navigation::scene_unloading(Engine&) {
    drop();
    dirty_ = true;
}

// Without agents no time is spent on a mesh that may never be queried.
void Navigation::frame_end(Engine&) {
    if (agents_ > 0) ensure_built();
}

void Navigation::set_settings(const NavBuildSettings& settings) {
    // Settings given by code win: clearing the flag stops the next rebuild from overwriting them
    // with the scene file's. The old mesh stays until that rebuild.
    settings_from_file_ = false;
    settings_ = settings;
    dirty_ = true;
}

void Navigation::drop() {
    // Counts only if there was something to lose, so repeated drops do not make agents plan again
    // for nothing.
    if (mesh_ || query_) ++generation_;
    // The query holds a pointer into the mesh and must go first.
    query_.reset();
    mesh_.reset();
    stats_ = NavBuildStats{};
}

void Navigation::read_pending_file_settings() {
    if (!settings_from_file_) return;
    // Cleared before the attempt, so the file is tried once; if it cannot be read or parsed, the
    // current settings stay.
    settings_from_file_ = false;
    if (const SceneEntry* entry = engine_.content().find_scene(engine_.scene_name())) {
        if (auto text = engine_.content().read_text("scenes/" + entry->file)) {
            // Parsing without exceptions yields a discarded value on bad input, which the object
            // test below turns away.
            auto j = nlohmann::json::parse(*text, nullptr, false);
            if (j.is_object() && j.contains("settings")) read_scene_settings(j["settings"]);
        }
    }
}

void Navigation::ensure_built() {
    if (dirty_) rebuild();
}

bool Navigation::rebuild() {
    // Must come before the build, which works from settings_.
    read_pending_file_settings();
    NavGeometry geometry;
    collect_nav_geometry(engine_, geometry);
    return build(geometry);
}

bool Navigation::build(const NavGeometry& geo) {
    const auto started = std::chrono::steady_clock::now();
    drop();
    // Cleared up front so that a build ending without a mesh is not repeated by each later query.
    // Only new settings or a scene change make it due again.
    dirty_ = false;
    // Moves even when there was no mesh before, so agents that found no path earlier learn that
    // one may exist now.
    ++generation_;
    stats_.input_triangles = static_cast<int>(geo.triangle_count());

    const NavBuildSettings& st = settings_;
    if (!geo.empty()) {
        BuildConfig bc;
        rcConfig& c = bc.rc;
        c.cs = st.cell_size;
        c.ch = st.cell_height;
        c.walkableSlopeAngle = st.max_slope;
        // Limits are rounded to the cautious side: height and radius up, climb down. With the
        // defaults, 2.5 m of height at 0.2 m cells is 13 voxels, 0.6 m of climb is 3, and a 1.5 m
        // radius at 0.5 m cells is 3.
        c.walkableHeight = static_cast<int>(std::ceil(st.agent_height / c.ch));
        c.walkableClimb = static_cast<int>(std::floor(st.max_climb / c.ch));
        c.walkableRadius = static_cast<int>(std::ceil(st.agent_radius / c.cs));
        c.maxEdgeLen = static_cast<int>(12.0f / c.cs);
        c.maxSimplificationError = 1.3f;
        c.minRegionArea = 8 * 8;
        c.mergeRegionArea = 20 * 20;
        c.maxVertsPerPoly = 6;
        c.tileSize = st.tile_size;
        // Must exceed the erosion radius, or erosion at the edge of the sampled area would reach
        // into the tile itself. A radius of 3 cells gives a border of 6, and a 128-cell tile is
        // then sampled as 140 by 140.
        c.borderSize = c.walkableRadius + 3;
        c.width = c.tileSize + 2 * c.borderSize;
        c.height = c.tileSize + 2 * c.borderSize;
        c.detailSampleDist = c.cs * 6.0f;
        c.detailSampleMaxError = c.ch;
        bc.agent_radius = st.agent_radius;
        bc.agent_height = st.agent_height;
        bc.max_climb = st.max_climb;

        Vec3 bmin, bmax;
        geo.bounds(bmin, bmax);
        // A little headroom so walkable tops at the very top of the bounds get a span.
        bmax.y += st.agent_height;
        bmin.y -= c.ch;
        c.bmin[1] = bmin.y;
        c.bmax[1] = bmax.y;
        bc.origin = bmin;
        bc.tile_world = static_cast<float>(c.tileSize) * c.cs;
        // At least one tile, even when all geometry lies in a plane with no extent along this
        // axis. With 64 m tiles, 150 m of ground needs 3.
        bc.tiles_x = std::max(1, static_cast<int>(std::ceil((bmax.x - bmin.x) / bc.tile_world)));
        bc.tiles_z = std::max(1, static_cast<int>(std::ceil((bmax.z - bmin.z) / bc.tile_world)));
        const int tile_count = bc.tiles_x * bc.tiles_z;

        // Triangles per tile, by the triangle's footprint widened by the tile border.
        std::vector<std::vector<int>> tile_tris(static_cast<size_t>(tile_count));
        const float border = static_cast<float>(c.borderSize) * c.cs;
        for (size_t t = 0; t < geo.triangle_count(); ++t) {
            Vec3 lo = geo.vertices[static_cast<size_t>(geo.indices[3 * t])], hi = lo;
            for (int k = 1; k < 3; ++k) {
                const Vec3& v =
                    geo.vertices[static_cast<size_t>(geo.indices[3 * t + static_cast<size_t>(k)])];
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
            // A triangle goes into every tile whose widened area it touches. With 64 m tiles, a 3
            // m border and origin 0, one spanning x from 60 to 62 reaches 65 and so lands in tiles
            // 0 and 1. The clamp is needed because widening at the outer edge points outside the
            // grid, for instance to tile -1.
            const int x0 =
                std::clamp(static_cast<int>(std::floor((lo.x - border - bmin.x) / bc.tile_world)),
                           0, bc.tiles_x - 1);
            const int x1 =
                std::clamp(static_cast<int>(std::floor((hi.x + border - bmin.x) / bc.tile_world)),
                           0, bc.tiles_x - 1);
            const int z0 =
                std::clamp(static_cast<int>(std::floor((lo.z - border - bmin.z) / bc.tile_world)),
                           0, bc.tiles_z - 1);
            const int z1 =
                std::clamp(static_cast<int>(std::floor((hi.z + border - bmin.z) / bc.tile_world)),
                           0, bc.tiles_z - 1);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x)
                    tile_tris[static_cast<size_t>(z * bc.tiles_x + x)].push_back(
                        static_cast<int>(t));
        }

        // Tiles are independent, so workers build them in any order; they are added
        // to the mesh in tile order, which keeps the result the same on every run.
        std::vector<TileData> tiles(static_cast<size_t>(tile_count));
        // Handing out indices through one atomic counter gives each tile to exactly one worker.
        // Each writes only its own slot of the presized vector, so no lock is needed.
        std::atomic<int> next{0};
        auto work = [&] {
            for (int i = next++; i < tile_count; i = next++)
                tiles[static_cast<size_t>(i)] = build_tile(
                    bc, geo, tile_tris[static_cast<size_t>(i)], i % bc.tiles_x, i / bc.tiles_x);
        };
        // The hardware count may be reported as 0, hence the lower limit of 1. More threads than
        // tiles would be idle.
        const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                       std::min(8, tile_count));
        std::vector<std::thread> pool;
        for (int w = 1; w < workers; ++w)
            pool.emplace_back(work);
        // The calling thread works too, which is why the pool starts one short. All threads must
        // be joined before the results are read.
        work();
        for (auto& t : pool)
            t.join();

        // Detour sizes every tile for the same number of polygons, so the fullest tile decides.
        int max_polys = 1;
        int built = 0;
        for (const TileData& t : tiles) {
            max_polys = std::max(max_polys, t.polygons);
            if (t.data) ++built;
        }
        if (built > 0) {
            dtNavMeshParams params{};
            rcVcopy(params.orig, &bmin.x);
            params.tileWidth = bc.tile_world;
            params.tileHeight = bc.tile_world;
            // A Detour polygon reference packs tile, polygon and a salt into 32 bits, and at least
            // 10 must remain for the salt; that leaves 22 for the first two. For example, 9 tiles
            // round up to 16 and take 4 bits, 300 polygons round up to 512 and take 9, which makes
            // 13.
            const unsigned tile_bits = ilog2(next_pow2(static_cast<unsigned>(tile_count)));
            const unsigned poly_bits = ilog2(next_pow2(static_cast<unsigned>(max_polys)));
            params.maxTiles = 1 << tile_bits;
            params.maxPolys = 1 << poly_bits;
            dtNavMesh* mesh = dtAllocNavMesh();
            bool ok = mesh && tile_bits + poly_bits <= 22 && dtStatusSucceed(mesh->init(&params));
            if (!ok) {
                log_error(
                    "navigation: " + scene_file() + ": the mesh has too many tiles or polygons (" +
                    std::to_string(tile_count) + " tiles, up to " + std::to_string(max_polys) +
                    " polygons in one); use a larger cellSize or a smaller tileSize");
                dtFreeNavMesh(mesh);
            } else {
                mesh_.reset(mesh);
                for (TileData& t : tiles) {
                    if (!t.data) continue;
                    // On success the mesh owns the block and frees it with the tile, so the
                    // pointer is cleared to keep the loop below from freeing it again.
                    if (dtStatusSucceed(
                            mesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
                        ++stats_.tiles;
                        stats_.polygons += t.polygons;
                        t.data = nullptr;
                    }
                }
            }
            // Frees what the mesh did not take: refused tiles, or all of them when the mesh could
            // not be set up. Freeing null does nothing.
            for (TileData& t : tiles)
                dtFree(t.data);
        }
    }

    // A mesh is kept only together with a working query, so the rest of the class can test query_
    // alone.
    if (mesh_ && stats_.polygons > 0) {
        dtNavMeshQuery* q = dtAllocNavMeshQuery();
        if (q && dtStatusSucceed(q->init(mesh_.get(), kMaxNodes))) {
            query_.reset(q);
        } else {
            dtFreeNavMeshQuery(q);
            mesh_.reset();
        }
    } else {
        mesh_.reset();
    }
    if (!query_) {
        // The input triangle count stays, which helps tell an empty scene from one whose geometry
        // gave no ground.
        stats_.tiles = stats_.polygons = 0;
        log("navigation: " + scene_file() + " has no walkable ground; agents get no path");
    }
    stats_.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return query_ != nullptr;
}

bool Navigation::has_mesh() {
    ensure_built();
    return query_ != nullptr;
}

// May build first, and returns null without walkable ground. The pointer stays owned here and dies
// at the next build or drop, so callers should fetch it anew.
dtNavMeshQuery* Navigation::query() {
    ensure_built();
    return query_.get();
}

const dtQueryFilter& Navigation::filter() const {
    return *filter_;
}

// Scales with the agent but keeps a minimum. The defaults give half sizes of 4 m sideways and 5 m
// up and down.
Vec3 Navigation::search_extents() const {
    const float h = std::max(2.0f, 2.0f * settings_.agent_radius + 1.0f);
    return Vec3(h, std::max(4.0f, 2.0f * settings_.agent_height), h);
}

dtPolyRef Navigation::nearest_poly(const Vec3& position, const Vec3& half_extents, Vec3* nearest) {
    dtNavMeshQuery* q = query();
    if (!q) return 0;
    dtPolyRef ref = 0;
    float pt[3];
    // Finding nothing in the box is a success with reference 0, so both outcomes return 0, and
    // `nearest` is written only when a polygon was found.
    if (dtStatusFailed(q->findNearestPoly(&position.x, &half_extents.x, filter_.get(), &ref, pt)))
        return 0;
    if (ref && nearest) *nearest = to_vec(pt);
    return ref;
}

bool Navigation::sample_position(const Vec3& position, float max_distance, NavMeshHit& hit) {
    hit = NavMeshHit{};
    Vec3 nearest;
    const dtPolyRef ref = nearest_poly(position, Vec3(max_distance), &nearest);
    // The search covers a box, whose corners lie farther away than the radius: with a limit of 2,
    // a point off by 1.5 on each axis is inside the box but about 2.6 away.
    if (!ref || distance(nearest, position) > max_distance) return false;
    hit.position = nearest;
    // The normal is simply up; it does not follow the slope of the ground.
    hit.normal = kUp;
    hit.distance = distance(nearest, position);
    hit.hit = true;
    return true;
}

bool Navigation::calculate_path(const Vec3& from, const Vec3& to, NavPath& path) {
    path = NavPath{};
    dtNavMeshQuery* q = query();
    if (!q) return false;
    Vec3 start, end;
    const dtPolyRef sref = nearest_poly(from, search_extents(), &start);
    const dtPolyRef eref = nearest_poly(to, search_extents(), &end);
    if (!sref || !eref) return false;
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    const dtStatus st =
        q->findPath(sref, eref, &start.x, &end.x, filter_.get(), polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    // If the goal is out of reach, the corridor ends at the polygon that came closest to it. The
    // second test also catches a corridor that ends early without the status bit.
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != eref;
    if (partial) {
        float closest[3];
        // The corner search needs an end point on the corridor's last polygon, so the unreachable
        // goal is replaced by the nearest point there.
        q->closestPointOnPoly(polys[npolys - 1], &end.x, closest, nullptr);
        end = to_vec(closest);
    }
    std::vector<float> corners(static_cast<size_t>(kMaxPathPolys) * 3);
    int ncorners = 0;
    q->findStraightPath(&start.x, &end.x, polys, npolys, corners.data(), nullptr, nullptr,
                        &ncorners, kMaxPathPolys);
    for (int i = 0; i < ncorners; ++i)
        path.corners.push_back(to_vec(&corners[static_cast<size_t>(i) * 3]));
    path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return true;
}

// The distance and direction are measured from the snapped start, not from `from` itself.
bool Navigation::raycast(const Vec3& from, const Vec3& to, NavMeshHit& hit) {
    hit = NavMeshHit{};
    dtNavMeshQuery* q = query();
    if (!q) return false;
    Vec3 start;
    const dtPolyRef sref = nearest_poly(from, search_extents(), &start);
    if (!sref) return false;
    float t = 0, normal[3] = {0, 0, 0};
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    if (dtStatusFailed(q->raycast(sref, &start.x, &to.x, filter_.get(), &t, normal, polys, &npolys,
                                  kMaxPathPolys)))
        return false;
    // Detour gives t as the fraction of the way to the wall, and a huge value when the end was
    // reached.
    const bool blocked = t <= 1.0f;
    // The ray ignores height, so the target is brought to the start's level first. From (0, 1, 0)
    // toward (10, 5, 0) with t at 0.4, the stop is (4, 1, 0), and its height is then read from the
    // last polygon crossed.
    const Vec3 flat_to(to.x, start.y, to.z);
    hit.position = blocked ? start + (flat_to - start) * t : flat_to;
    if (npolys > 0) {
        float h = 0;
        if (dtStatusSucceed(q->getPolyHeight(polys[npolys - 1], &hit.position.x, &h)))
            hit.position.y = h;
    }
    hit.normal = to_vec(normal);
    // Face the edge's normal back toward where the ray came from.
    if (dot(hit.normal, flat_to - start) > 0) hit.normal = -hit.normal;
    // Horizontal distance only, so a slope does not lengthen it; the example above gives 4. It is
    // filled in for unblocked rays as well.
    hit.distance = distance(Vec3(start.x, 0, start.z), Vec3(hit.position.x, 0, hit.position.z));
    hit.hit = blocked;
    return blocked;
}

} // namespace zk

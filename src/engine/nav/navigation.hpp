#pragma once
// The navigation mesh of the running scene: built with Recast from the static
// geometry sources (nav_geometry.hpp) when a scene loads, queried with Detour by
// agents (nav_mesh_agent.hpp) and by game code (nearest point, paths, mesh rays).

#include "engine/core/engine.hpp"
#include "engine/nav/nav_geometry.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;
typedef unsigned int dtPolyRef;

namespace zk {

/// How the mesh is built. Read from the scene's settings.navigation, whose keys are
/// the camelCase names in the comments; the defaults suit a tank.
struct NavBuildSettings {
    float agent_radius = 1.5f; ///< "agentRadius": clearance kept from walls, metres
    float agent_height = 2.5f; ///< "agentHeight": headroom needed, metres
    float max_climb = 0.6f;    ///< "maxClimb": highest step an agent walks up, metres
    float max_slope = 40.0f;   ///< "maxSlope": steepest walkable ground, degrees
    float cell_size = 0.5f;    ///< "cellSize": horizontal voxel size, metres
    float cell_height = 0.2f;  ///< "cellHeight": vertical voxel size, metres
    int tile_size = 128;       ///< "tileSize": tile side in cells (big maps build as tiles)

    /// Settings from a "navigation" object; bad values keep their defaults and are
    /// reported in `errors` with their place below `place`.
    static NavBuildSettings from_json(const nlohmann::json& navigation, const std::string& file,
                                      const std::string& place, std::vector<ContentError>& errors);
};

/// What the last build produced.
struct NavBuildStats {
    int tiles = 0;
    int polygons = 0;
    int input_triangles = 0;
    double seconds = 0;
};

enum class NavPathStatus { Invalid, Partial, Complete };

/// A planned path as its corner points, from the start to the end.
struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<Vec3> corners;
    float length() const;
};

struct NavMeshHit {
    Vec3 position{0};
    Vec3 normal{0};
    float distance = 0;
    bool hit = false;
};

class Navigation : public Subsystem {
  public:
    explicit Navigation(Engine& engine);
    ~Navigation() override;

    void scene_loaded(Engine& engine, const nlohmann::json& settings) override;
    void scene_unloading(Engine& engine) override;
    void frame_end(Engine& engine) override;

    const NavBuildSettings& settings() const { return settings_; }
    /// New build settings; the mesh is rebuilt on its next use.
    void set_settings(const NavBuildSettings& settings);

    /// Builds now from every registered geometry source. False when the scene has no
    /// walkable ground (agents then get no path).
    bool rebuild();
    /// Builds now from the given geometry alone.
    bool build(const NavGeometry& geometry);
    /// Whether a mesh with at least one polygon exists (builds first when due).
    bool has_mesh();
    const NavBuildStats& stats() const { return stats_; }
    /// Changes at every build or drop; agents re-plan when it moves.
    unsigned generation() const { return generation_; }

    /// Nearest point of the mesh within `max_distance` of `position`.
    bool sample_position(const Vec3& position, float max_distance, NavMeshHit& hit);
    /// Plans a path between two points (each snapped to the mesh near it). A path that
    /// cannot reach `to` ends at the nearest reachable point and is Partial.
    bool calculate_path(const Vec3& from, const Vec3& to, NavPath& path);
    /// Walks the mesh surface from `from` toward `to`. True when an edge of the mesh
    /// stops it; `hit` then holds the stop point, the edge normal and the distance.
    bool raycast(const Vec3& from, const Vec3& to, NavMeshHit& hit);

    // --- for agents
    dtNavMeshQuery* query();
    const dtQueryFilter& filter() const;
    /// The polygon nearest to `position` within the box of `half_extents`, or 0.
    dtPolyRef nearest_poly(const Vec3& position, const Vec3& half_extents, Vec3* nearest = nullptr);
    /// Box searched around points given to queries.
    Vec3 search_extents() const;
    /// Agents count themselves in and out; the mesh is built at a scene's load only
    /// when some agent runs (queries build it on demand at any time).
    void agent_enabled(int change) { agents_ += change; }
    /// Longest corridor, in polygons, a path query returns.
    static constexpr int kMaxPathPolys = 1024;

  private:
    void ensure_built();
    void drop();
    void read_scene_settings(const nlohmann::json& settings);
    void read_pending_file_settings();
    std::string scene_file() const;

    Engine& engine_;
    NavBuildSettings settings_;
    NavBuildStats stats_;
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh_;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query_;
    std::unique_ptr<dtQueryFilter> filter_;
    bool dirty_ = true;
    bool settings_from_file_ = false;
    int agents_ = 0;
    unsigned generation_ = 0;
};

} // namespace zk

#pragma once
// An agent on the navigation mesh: plans a path to a destination and moves its own
// object along the path corridor every frame, turning at its angular speed,
// accelerating and braking toward the destination. Paths are computed at once.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"
#include "engine/nav/navigation.hpp"

#include <memory>

class dtPathCorridor;

namespace zk {

class NavMeshAgent : public Component {
  public:
    NavMeshAgent();
    /// A copy keeps the settings; it plans its own path once it runs.
    NavMeshAgent(const NavMeshAgent& other);
    ~NavMeshAgent() override;

    // --- settings
    float speed = 3.5f;           ///< top speed along the path, metres per second
    float angular_speed = 120.0f; ///< turning rate of the object, degrees per second
    float acceleration = 8.0f;    ///< speed change per second, both ways
    float stopping_distance = 0;  ///< stops this far (along the path) before the destination
    bool auto_braking = true;     ///< slows down so it stops at the stopping distance
    float radius = 0.5f;          ///< the agent's own size, metres (the mesh keeps the
    float height = 2.0f;          ///< scene's agent clearance from walls)
    float base_offset = 0;        ///< height of the object above the mesh surface
    bool update_position = true;  ///< the agent moves its object
    bool update_rotation = true;  ///< the agent turns its object toward its motion
    bool is_stopped = false;      ///< brakes to a halt but keeps the path
    /// Where the path leads (on the mesh). Writing a new value (from content or the
    /// harness) plans a path there on the next frame.
    Vec3 destination{0};

    // --- state, refreshed by the agent (writing it has no effect)
    bool has_path = false;
    bool path_pending = false; ///< always false: paths are planned at once
    bool path_partial = false; ///< the path ends at the reachable point nearest the destination
    bool is_on_nav_mesh = false;
    float remaining_distance = 0; ///< along the path, from the agent to its end
    Vec3 velocity{0};
    Vec3 desired_velocity{0};
    Vec3 next_position{0};   ///< the agent's position on the mesh
    Vec3 steering_target{0}; ///< the next corner of the path

    /// Plans a path to `target`; false (and no path) when the agent is off the mesh or
    /// no mesh point lies near `target`.
    bool set_destination(const Vec3& target);
    /// Drops the path; the agent brakes to a halt.
    void reset_path();
    /// Moves the agent (and its object) to the mesh point nearest `position`, dropping
    /// the path. False when no mesh point lies near.
    bool warp(const Vec3& position);
    /// Plans a path from the agent to `target` without following it.
    bool calculate_path(const Vec3& target, NavPath& path);

    void on_enable() override;
    void on_disable() override;
    void update() override;

  private:
    Navigation* navigation();
    /// Puts the agent on the mesh at `position`; false when it is off the mesh.
    bool locate(const Vec3& position);
    /// Follows its object when something else moved it; re-plans after a rebuild.
    void sync();
    bool plan(const Vec3& target);
    void refresh_corners();
    void write_transform();
    void clear_path();

    std::unique_ptr<dtPathCorridor> corridor_;
    unsigned generation_ = 0;
    Vec3 written_position_{0}; // where the agent last put its object
    Vec3 requested_{0};        // the destination last planned for
    bool end_in_sight_ = false;
    dtPolyRef planned_end_poly_ = 0; // where the last request landed on the mesh
    Vec3 planned_end_{0};
    // The last destination looked up on the mesh: the point, the mesh, what it found.
    Vec3 end_query_target_{0};
    unsigned end_query_generation_ = 0;
    dtPolyRef end_query_ref_ = 0;
    Vec3 end_query_end_{0};
    // The corners last found, still right while the corridor has not changed since.
    bool corners_fresh_ = false;
    Vec3 found_steering_{0};
    float found_remaining_ = 0;
};

} // namespace zk

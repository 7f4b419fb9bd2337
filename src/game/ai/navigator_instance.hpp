#pragma once
// The path companion of an AI tank: a separate scene object carrying the
// navigation-mesh agent that plans the tank's path. The tank follows the companion's
// heading; the companion removes itself once the tank it serves is gone.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"
#include "engine/nav/nav_mesh_agent.hpp"

class NavigatorInstance : public zk::Component {
  public:
    /// The tank this companion serves.
    zk::Ref<zk::GameObject> Owner;
    /// The companion's own agent, taken at start.
    zk::Ref<zk::NavMeshAgent> Navigator;

    void awake() override;
    void start() override;
    void update() override;

    /// Asks the agent to plan a path to `target`; does nothing without an agent.
    void SetDestination(const zk::Vec3& target);
};

#pragma once
// The marker on every tank of the Blue side: when the tank's hit-point keeper reports
// its death ("OnDead"), the side's count in the scene's TeamBattle drops by this tank's
// weight.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

class TeamBattle;

class TeamBlue : public zk::Component {
  public:
    /// How much this tank counts for its side.
    int blue = 1;
    /// The scene's controller, found by type when the marker starts.
    zk::Ref<TeamBattle> blue2;

    void start() override;
    /// Lowers the side's count by the weight; nothing without a controller.
    void OnDead();
};

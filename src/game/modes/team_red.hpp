#pragma once
// The marker on every tank of the Red side: when the tank's hit-point keeper reports
// its death ("OnDead"), the side's count in the scene's TeamBattle drops by this tank's
// weight.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

class TeamBattle;

class TeamRed : public zk::Component {
  public:
    /// How much this tank counts for its side.
    int red = 1;
    /// The scene's controller, found by type when the marker starts.
    zk::Ref<TeamBattle> red2;

    void start() override;
    /// Lowers the side's count by the weight; nothing without a controller.
    void OnDead();
};

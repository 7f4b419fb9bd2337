#pragma once
// Keeps a hit-point bar facing the view: every tenth frame its object takes the battle
// camera's rotation (TankCamera, found by type; the main camera in scenes whose battle
// camera is another kind).

#include "engine/core/component.hpp"

class uihp : public zk::Component {
  public:
    void update() override;
};

#pragma once
// A mouse-laid gun mount: the mount turns with the mouse's sideways motion, the
// elevating part with its up-down motion inside a pitch band.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class Fire_RotateControl : public zk::Component {
  public:
    /// Degrees per unit of mouse axis per second.
    float Speed = 50;
    /// Largest upward pitch, degrees.
    float MaxAngle = 30;
    /// Its negation is the largest downward pitch, degrees.
    float MinAngle = -5;
    /// The elevating part.
    zk::Ref<zk::GameObject> FireRotateX;

    void update() override;
};

#pragma once
// A turret that turns toward the ground point under the mouse pointer, at a
// limited rate, optionally held within a yaw band around where it started.

#include "engine/core/component.hpp"

class ptxz : public zk::Component {
  public:
    /// Degrees per second.
    float RotateSpeed = 720;
    /// Largest turn away from the starting local yaw, degrees.
    float Limit = 180;
    /// Local yaw at start, in [0, 360).
    float InitLocalRotY = 0;

    void start() override;
    void update() override;
};

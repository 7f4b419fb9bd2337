#pragma once
// A prop that shuttles back and forth on a straight line: from where it starts to
// start + `offset` and back, at `speed` world units per second, turned to face the way
// it goes. Target tanks on a range use it; a kinematic body on the same object follows.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"

class ShuttleMover : public zk::Component {
  public:
    /// The far end of the run, relative to the start position (world axes).
    zk::Vec3 offset{0, 0, 20};
    /// World units per second.
    float speed = 4;
    /// Face the direction of travel.
    bool turn = true;

    void start() override;
    void update() override;

  private:
    zk::Vec3 start_{0};
    /// Distance travelled so far, folded back at each end.
    float travelled_ = 0;
};

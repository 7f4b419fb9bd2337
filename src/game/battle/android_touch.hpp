#pragma once
// A touch camera mover: one finger moves the object in its local axes, two fingers move
// the main camera along its forward axis as their spacing grows or shrinks.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"

#include <cstdint>

class AndroidTouch : public zk::Component {
  public:
    /// +1 while the fingers spread, -1 while they close.
    int32_t isforward = 1;
    /// Stored finger positions.
    zk::Vec2 oposition1{0}, oposition2{0};
    /// Where the last single touch began.
    zk::Vec2 m_screenPos{0};

    void start() override;
    void update() override;

    /// True when the spacing of (nP1, nP2) is greater than that of (oP1, oP2).
    static bool isEnlarge(const zk::Vec2& oP1, const zk::Vec2& oP2, const zk::Vec2& nP1,
                          const zk::Vec2& nP2);
};

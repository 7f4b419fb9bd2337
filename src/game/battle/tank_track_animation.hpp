#pragma once
// Scrolls a track mesh's texture with the drive input, so the tracks seem to run.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"

namespace zk {
class Renderer;
}

class TankTrackAnimation : public zk::Component {
  public:
    /// The track mesh's renderer, taken from the same object at start.
    zk::Ref<zk::Renderer> render;
    /// Texture-space direction of the scroll.
    zk::Vec2 UVDirection{1, 0};

    void start() override;
    /// Main texture offset += UVDirection x vector.x x frame time (only x is used).
    void MoveTrack(const zk::Vec2& vector);
};

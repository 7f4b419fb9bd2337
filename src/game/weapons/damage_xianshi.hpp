#pragma once
// On a tank: while the player is the last one who hit it, a copy of the marker template
// is spawned above it every frame (the marker removes itself after a short time).

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class DamageXianshi : public zk::Component {
  public:
    /// Marker template.
    zk::Ref<zk::GameObject> tank;
    /// Kept for the scenes; not read.
    int tankdamage = 0;

    void update() override;
};

#pragma once
// The annihilation rule: the battle is won once the player's battle score (one point a
// destroyed target with the shipped targets) reaches the kill target.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Image;
}

class jianmiezhan : public zk::Component {
  public:
    /// Progress bar of the kill target.
    zk::Ref<zk::Image> rentou;
    /// Kills that win the battle.
    float rentoushu = 2.0f;

    /// The bar, and the victory scene "GameOver" requested on every frame the target is
    /// met until the scene changes.
    void update() override;
};

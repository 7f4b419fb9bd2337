#pragma once
// The player's hit-point bar, and the one place where the player's death ends the
// battle: after every other per-frame step it fills the bar from the player's tank's HP
// and, at HP 0 or less, loads the defeat scene "gameover_shibai". It also catches the
// hazards that lower HP without killing the tank.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/graphic.hpp"

class TankController;

class shengming : public zk::Component {
  public:
    /// The player controls, found by type at start.
    zk::Ref<::TankController> TankController;
    /// The hit points that fill the bar.
    float shengmingzhi = 2;
    /// Not read.
    zk::Ref<zk::GameObject> player;
    zk::Ref<zk::Image> filledImage;
    /// Not written.
    zk::Ref<zk::Text> HPtext;

    void start() override;
    void late_update() override;
};

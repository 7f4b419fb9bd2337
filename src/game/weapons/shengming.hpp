#pragma once
// The player's hit-point bar, and the one place where the player's death ends the
// battle: after every other per-frame step it fills the bar from the player's tank's HP
// and, at HP 0 or less, loads the defeat scene "gameover_shibai" -- at once, or, with a
// `DefeatDelay`, that many seconds of game time later, so the player sees the wreck and
// its explosion first (the battle manager keeps the game menu away meanwhile). It also
// catches the hazards that lower HP without killing the tank.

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

    /// Seconds of game time between the player's HP reaching 0 and the defeat scene; 0
    /// loads it in the same frame.
    float DefeatDelay = 0;
    /// Game time at which the defeat scene is due; below 0 while the player lives.
    double defeatAt = -1;

    /// Whether the player's tank is lost and the defeat scene is still to come.
    bool DefeatPending() const { return defeatAt >= 0; }

    void start() override;
    void late_update() override;
};

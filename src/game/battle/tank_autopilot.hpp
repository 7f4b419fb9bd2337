#pragma once
// An AI driver for the player's own tank, used by the headless demo battle: it makes
// the same decisions as a TankAI (patrol, pick the nearest tagged target, circle it,
// lay the gun, fire in bursts) but drives the physical hull the way a player does,
// by pushing the left stick of the player controller (or, without one, the tracks
// controller's throttle and steering directly). The scene carries it disabled on the
// player's tank; engage_autopilot switches it on.

#include "game/ai/tank_ai.hpp"

namespace zk {
class Engine;
}
class TankController;
class PlayerTracksController;

class TankAutopilot : public TankAI {
  public:
    /// Heading error (degrees) at which the stick is pushed fully to one side.
    float SteerFullAngle = 30;
    /// Beyond this heading error the tank turns on the spot instead of driving on.
    float TurnOnSpotAngle = 60;
    /// Within this distance (along the path) of the goal the throttle eases off, so the
    /// heavy hull does not overshoot the goal point.
    float SlowDownDistance = 12;
    /// The player controller whose left stick is pushed; found at start.
    zk::Ref<TankController> controller;
    /// The hull's tracks, used when the controller has no stick.
    zk::Ref<PlayerTracksController> tracks;
    /// This frame's stick: x steers (positive to the right), y is the throttle.
    zk::Vec2 stick{0};

    void start() override;
    void update() override;

  protected:
    void Drive(NavigatorInstance& companion) override;

  private:
    void push_stick();
};

/// Switches on the autopilot carried by the player's tank (the TankPlayer marked as the
/// local player's). Returns it, or null when the player's tank carries none.
TankAutopilot* engage_autopilot(zk::Engine& engine);

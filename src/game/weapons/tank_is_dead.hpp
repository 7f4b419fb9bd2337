#pragma once
// Kill credit on an enemy tank: when the tank dies ("OnDead"), the player is credited
// with score and money if the last hit came from an object named like the player's tank.

#include "engine/core/component.hpp"

class TankIsDead : public zk::Component {
  public:
    int ScorePlus = 1;
    int Money = 1;
    /// A kill by the player is being announced (the kill notice clears it).
    static bool killed;

    void OnDead();
};

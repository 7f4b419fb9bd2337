#pragma once
// The simple hit-point holder of the light AI tanks: a team, starting hit points and
// a death effect. Damage at least equal to the remaining points destroys the unit.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "game/ai/team.hpp"

class Unit : public zk::Component {
  public:
    int health = 100;
    Team team = Team::Green;
    zk::Ref<zk::GameObject> deadEffect;
    int curHealth = 0;

    void start() override;
    void ApplyDamage(int amount);
    /// Spawns the death effect (when set) where the unit stands and removes its object.
    void Destruct();
};

#pragma once
// Kill credit on a foot enemy, as TankIsDead gives it for a tank: the shells' hits
// ("ApplyDamage" with a DamagePack) go to the enemy's DamageManager with their shooter
// kept, and when the enemy dies ("OnDead") the player is credited with score and money
// if that last shooter is named like the player's tank. The kill notice shows as for a
// tank.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

struct DamagePack;

class EnemyIsDead : public zk::Component {
  public:
    int ScorePlus = 1;
    int Money = 1;
    /// The Owner of the last DamagePack received.
    zk::Ref<zk::GameObject> LatestHit;

    void ApplyDamage(const DamagePack& pack);
    void OnDead();

  private:
    bool credited_ = false; // two hits in the frame of death still make one kill
};

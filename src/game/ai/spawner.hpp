#pragma once
// Keeps the number of objects tagged "Enemy" up to a cap: at most one copy of the
// template every timeSpawn seconds, in a square around the spawner.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"

class Spawner : public zk::Component {
  public:
    /// What is spawned.
    zk::Ref<zk::GameObject> Objectman;
    /// Time (whole seconds) of the last spawn.
    int timetemp = 0;
    float timeSpawn = 3.0f;
    /// Cap on the number of objects tagged "Enemy".
    int enemyCount = 0;
    /// Half-width of the square around the spawner where copies appear.
    int radiun = 0;

    void start() override;
    void update() override;
};

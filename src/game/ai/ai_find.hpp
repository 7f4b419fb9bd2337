#pragma once
// Hides an enemy tank's visible parts and its health bar while the player's tank (the
// scene object named "62") is farther away than `juli`.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"

class AIFind : public zk::Component {
  public:
    zk::Ref<zk::Transform> tankAI;
    zk::Ref<zk::Transform> Player;
    zk::Ref<zk::GameObject> Playerpos;
    zk::Ref<zk::GameObject> paota;
    zk::Ref<zk::GameObject> paoguan;
    zk::Ref<zk::GameObject> body;
    zk::Ref<zk::GameObject> tracks;
    zk::Ref<zk::GameObject> HPUI;
    /// Visibility distance.
    float juli = 0;

    void start() override;
    void update() override;
};

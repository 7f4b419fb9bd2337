#pragma once
// Scene hazards that hurt the player's tank without a shell: a one-shot mine, a damage
// zone that hurts every frame the tank stays in range, and a trigger that removes a
// scene object when something comes near. They lower the tank's hit points directly
// and never start its death.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class TankController;

class objectBoom : public zk::Component {
  public:
    zk::Ref<zk::GameObject> Player;
    zk::Ref<zk::GameObject> target;
    /// The player object (the scene object named "62").
    zk::Ref<zk::GameObject> wanjia;
    float baozhajuli = 0;
    int damage = 300;
    zk::Ref<zk::GameObject> Effect;
    zk::Ref<::TankController> TankController;

    void start() override;
    void update() override;
    void on_collision_enter(const zk::Collision& collision) override;

  private:
    bool in_range() const;
    void burst(bool hurt);
    bool gone_ = false;
};

class juliBoom : public zk::Component {
  public:
    zk::Ref<zk::GameObject> Player;
    zk::Ref<zk::GameObject> target;
    float baozhajuli = 0;
    int damage = 100;
    zk::Ref<zk::GameObject> Effect;
    zk::Ref<::TankController> TankController;

    void start() override;
    void update() override;
};

class destroyobj : public zk::Component {
  public:
    /// Delay of the removal, seconds.
    float time = 0;
    float distance = 0;
    zk::Ref<zk::GameObject> wuti;
    zk::Ref<zk::GameObject> obj;
    zk::Ref<zk::GameObject> Player;

    void update() override;
};

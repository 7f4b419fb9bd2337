#pragma once
// What impacts leave behind: shell marks on surfaces that show them, water splashes,
// and props that burst on contact.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

namespace zk {
struct Collision;
}

/// On a surface that shows shell marks: a tank shell's contact leaves a mark there,
/// except at the lowest graphics quality.
class danhen : public zk::Component {
  public:
    zk::Ref<zk::GameObject> danhenji;
    void on_collision_enter(const zk::Collision& collision) override;
};

/// On a mark template: removes its object Lifetime seconds after it starts.
class danhenLifeTime : public zk::Component {
  public:
    float Lifetime = 5;
    void start() override;
};

/// On water: bullets make the small splash, shells and rocks the large one.
class waterxiaoguo : public zk::Component {
  public:
    zk::Ref<zk::GameObject> shuihua;
    zk::Ref<zk::GameObject> xiaoshuihua;
    void on_collision_enter(const zk::Collision& collision) override;
};

/// Bursts on any contact: spawns its effect for explosionTimeUp seconds and goes.
class Xiaoshi : public zk::Component {
  public:
    float explosionTimeUp = 0;
    zk::Ref<zk::GameObject> exlosionEffect;
    void on_collision_enter(const zk::Collision& collision) override;

  private:
    bool gone_ = false;
};

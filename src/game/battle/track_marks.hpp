#pragma once
// Track marks: trackhenji leaves a mark where a track touches it; trackshow shows a
// trail of marks according to the track-marks setting, drawing it while something
// is inside its trigger.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class trackhenji : public zk::Component {
  public:
    /// Template of one track mark.
    zk::Ref<zk::GameObject> trackyinhen;

    void on_collision_enter(const zk::Collision& collision) override;
};

class trackshow : public zk::Component {
  public:
    /// The trail object this component shows or hides.
    zk::Ref<zk::GameObject> trail;

    void start() override;
    void on_trigger_enter(zk::Collider& other) override;
    void on_trigger_stay(zk::Collider& other) override;
    void on_trigger_exit(zk::Collider& other) override;

  private:
    void draw_trail(bool on);
};

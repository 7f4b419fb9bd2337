#pragma once
// The defeat countdown: a battle that carries it is lost when the count runs out. The
// count drops once a second of game time; below 0 the defeat scene is requested.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/routine.hpp"

class timeleft : public zk::Component {
  public:
    /// The object whose UI text shows the count.
    zk::Ref<zk::GameObject> textField;
    /// Seconds left.
    int timeLeft = 10;

    void start() override;

    /// One step per second: 10, 9, ..., 0 shown, then the defeat eleven seconds after
    /// the start (with the default); a count set below 0 loses at once.
    zk::Routine Count();
};

#pragma once
// The fire button's hold flag: true while a pointer holds the button down. The player
// controller fires every frame it is set.

#include "engine/core/component.hpp"
#include "engine/ui/pointer_events.hpp"

class FireDown : public zk::Component, public zk::PointerDownHandler, public zk::PointerUpHandler {
  public:
    static bool FireButton;

    void on_pointer_down(const zk::PointerEvent&) override { FireButton = true; }
    void on_pointer_up(const zk::PointerEvent&) override { FireButton = false; }
    /// A hidden or removed button can no longer be released, so it lets go here.
    void on_disable() override { FireButton = false; }
};

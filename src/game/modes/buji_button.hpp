#pragma once
// The on-screen resupply button: a run-wide flag says whether it is being held, which
// the resupply points near the player's tank read every frame.

#include "engine/core/component.hpp"
#include "engine/ui/pointer_events.hpp"

class bujiButton : public zk::Component,
                   public zk::PointerDownHandler,
                   public zk::PointerUpHandler {
  public:
    /// True while the button is pressed.
    static bool bujiBool;
    /// The same, for this button.
    bool kaiguan = false;

    void on_pointer_down(const zk::PointerEvent&) override;
    void on_pointer_up(const zk::PointerEvent&) override;
    /// A hidden or removed button can no longer be released, so it lets go here; the
    /// run-wide flag would otherwise stay set into the next battle.
    void on_disable() override;
};

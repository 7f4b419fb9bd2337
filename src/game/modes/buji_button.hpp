#pragma once
// The on-screen resupply button: a run-wide flag says whether it is being held, which
// the resupply points near the player's tank read every frame.

#include "engine/core/component.hpp"
#include "engine/ui/pointer_events.hpp"

namespace zk {
class Engine;
}

class bujiButton : public zk::Component,
                   public zk::PointerDownHandler,
                   public zk::PointerUpHandler {
  public:
    /// True while the button is pressed.
    static bool bujiBool;
    /// The same, for this button.
    bool kaiguan = false;
    /// On the desktop the key E (the pad's A) is held instead, while the mouse is
    /// captured for the view; it also works with the interface hidden.
    static constexpr const char* kKey = "E";

    /// Whether a resupply is asked for this frame: the button held, or the key held
    /// while the battle runs.
    static bool Held(const zk::Engine& engine);

    void on_pointer_down(const zk::PointerEvent&) override;
    void on_pointer_up(const zk::PointerEvent&) override;
    /// A hidden or removed button can no longer be released, so it lets go here; the
    /// run-wide flag would otherwise stay set into the next battle.
    void on_disable() override;
};

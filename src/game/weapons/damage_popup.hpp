#pragma once
// A floating damage number: it rises from where it was spawned, is drawn in the
// immediate-mode pass in a colour that grows with the damage (white, yellow, red), and
// removes itself after FreeTime seconds. Spawners set DamageValue on the fresh copy.

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "engine/math/math.hpp"

class DamagePopup : public zk::Component {
  public:
    /// Below this a number is white.
    int lowDamage = 300;
    /// From this on a number is red.
    int HighDamage = 800;
    /// Font size in pixels.
    int size = 40;
    /// World position of the popup object.
    zk::Vec3 mTarget{0};
    /// That point on the screen: x, y pixels from the bottom left, z the depth in front
    /// of the camera (0 or less: behind it).
    zk::Vec3 mScreen{0};
    /// The number shown; set by the spawner right after spawning.
    int DamageValue = 0;
    float ContentWidth = 1000;
    float ContentHeight = 500;
    /// Label position in pixels from the top left.
    zk::Vec2 mPoint{0};
    /// Lifetime of the popup in seconds.
    float FreeTime = 1.5f;

    void start() override;
    void on_enable() override;
    void update() override;
    void on_gui() override;

    /// Waits FreeTime seconds, then removes the popup's object.
    zk::Routine Free();
    /// The text colour for `value` under this popup's thresholds.
    zk::Color colour_for(int value) const;

  private:
    void place();
};

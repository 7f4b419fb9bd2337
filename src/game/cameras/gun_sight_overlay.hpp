#pragma once
// The gunner's sight on screen: while the follow camera looks through a view other than
// its own (a sight camera inside the player's tank), the reticle object is shown over
// the picture; in the orbit view it is hidden. Sits on the HUD.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class CameraFollow;

class GunSightOverlay : public zk::Component {
  public:
    /// The battle's follow camera; the first one in the scene when not set.
    zk::Ref<CameraFollow> Follow;
    /// Shown while a sight view is in use.
    zk::Ref<zk::GameObject> Reticle;

    void late_update() override;
    /// Whether the follow camera looks through a sight view now.
    bool InSight() const;
};

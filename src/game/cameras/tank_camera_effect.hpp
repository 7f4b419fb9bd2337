#pragma once
// Camera shake: one registered source (the last TankCameraEffect started) that gun
// shots kick; the cameras add its PositionShaker to their position every frame.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"

class TankCameraEffect : public zk::Component {
  public:
    /// Range of a shake: a shot this far away or farther shakes nothing.
    float MaxDistance = 100;
    /// The offset the cameras add this frame.
    zk::Vec3 PositionShaker{0};
    /// Current shake amplitude (decays toward zero).
    zk::Vec3 forcePower{0};

    void start() override;
    void update() override;
    /// Starts a shake of `power` from `position`; it replaces the current amplitude.
    void Shake(const zk::Vec3& power, const zk::Vec3& position);
};

/// Run-wide holder of the registered shake source.
struct CameraEffects {
    static zk::Ref<TankCameraEffect> CameraFX;
    /// Forwards to CameraFX when one is registered, else does nothing.
    static void Shake(const zk::Vec3& power, const zk::Vec3& position);
    /// The registered source's offset this frame, zero when there is none.
    static zk::Vec3 Offset();
};

/// A gun-sight node that only applies the shake to its local position.
class TankCameraFPS : public zk::Component {
  public:
    /// The node's local position at start.
    zk::Vec3 positionTemp{0};

    void start() override;
    void update() override;
};

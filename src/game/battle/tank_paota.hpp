#pragma once
// Turret and gun laying of the player's tank: the turret follows the camera's
// heading a fixed step per frame, the gun takes the camera's pitch held to an
// elevation band relative to its parent.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/transform.hpp"

namespace zk {
class AudioSource;
class Camera;
} // namespace zk

class Tank_paota : public zk::Component {
  public:
    /// Turret traverse sound, restarted every frame the turret turns.
    zk::Ref<zk::AudioSource> paota;
    /// The camera whose world yaw and pitch are followed.
    zk::Ref<zk::Camera> main;
    zk::Ref<zk::Transform> turret;
    /// Degrees per frame, not per second.
    float turretRotSpeed = 0.5f;
    /// Goal heading: the camera's world yaw.
    float turretRotTarget = 0;
    zk::Ref<zk::Transform> gun;
    /// Largest local gun pitch (positive pitch points the gun down).
    float maxRoll = 10;
    /// Smallest local gun pitch.
    float minRll = -4;
    /// Goal gun pitch: the camera's world pitch.
    float turretRollTarget = 0;

    void update() override;

    /// One turret step toward `turretRotTarget`.
    void TurretStep();
    /// Lays the gun on `turretRollTarget` within [minRll, maxRoll].
    void GunStep();
};

/// Sets `gun`'s world pitch to `world_pitch` keeping its world yaw and roll, then holds
/// its local pitch to [min_pitch, max_pitch] keeping its local yaw and roll. Shared with
/// the tank actor's stick aim, which re-applies the same band.
void lay_gun_pitch(zk::Transform& gun, float world_pitch, float max_pitch, float min_pitch);

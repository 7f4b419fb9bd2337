#pragma once
// Showcase chase camera: an orbit view above the tank and a gun view parented to the
// tank's gun marker (RTC_GunCamera), switched by ChangeCamera. The field of view eases
// toward the view's own.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"

namespace zk {
class Camera;
class Rigidbody;
} // namespace zk

/// Empty marker: the node of a tank the gun view sits on.
class RTC_GunCamera : public zk::Component {};

enum class CameraMode : int32_t { ORBIT = 0, FPS = 1 };

class RTC_MainCamera : public zk::Component {
  public:
    zk::Ref<zk::Transform> currentTank;
    zk::Ref<zk::Rigidbody> currentRigid;
    /// Found among the children at wake-up.
    zk::Ref<zk::Camera> cam;
    zk::Ref<zk::GameObject> pivot;
    CameraMode cameraMode = CameraMode::ORBIT;
    float minDistance = 1.5f;
    float maxDistance = 15;
    float orbitDistance = 10;
    float orbitHeight = 10;
    float targetFieldOfView = 60;
    float gunCameraFOV = 65;
    float orbitCameraFOV = 50;
    int32_t cameraSwitchCount = 0;
    zk::Ref<RTC_GunCamera> gunCam;
    /// Smoothed forward speed, km/h.
    float speed = 0;
    float orbitX = 0;
    float orbitY = 0;
    float minOrbitY = -20;
    float maxOrbitY = 80;
    float orbitXSpeed = 10;
    float orbitYSpeed = 10;
    zk::Vec3 orbitPosition{0};
    zk::Quat orbitRotation{1, 0, 0, 0};

    void awake() override;
    void update() override;
    void late_update() override;

    /// Follows `obj` in the orbit view.
    void SetTarget(zk::GameObject* obj);
    /// Orbit -> gun view (when the tank has a gun marker) -> orbit.
    void ChangeCamera();
    void ChangeCamera(CameraMode mode);

  private:
    void take_target();
    void ResetCamera();
};

#pragma once
// A follow camera variant without a tank to orbit: it chases its Target like
// TankCamera2 and orbits on mouse buttons instead. Same view list as CameraFollow.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"
#include "game/cameras/camera_views.hpp"

/// Variant without a tank: orbits its Target while the left mouse button is held and
/// the `cube` while the middle one is held; the wheel changes `Distance`.
class TankCamera : public zk::Component {
  public:
    zk::Ref<zk::GameObject> Target;
    /// The second orbit centre.
    zk::Ref<zk::GameObject> cube;
    CameraList Cameras;
    float minDistance = 1.5f;
    float maxDistance = 15;
    float TurnSpeedMult = 5;
    float xSpeed = 50;
    float ySpeed = 50;
    float yMinLimit = -20;
    float yMaxLimit = 40;
    int32_t indexCamera = 0;
    zk::Vec3 Offset{0, 0.5f, 0};
    /// Follow and orbit distance.
    float Distance = 5;
    float Damping = 0.5f;
    float heightOffset = 3.5f;
    float x = 0;
    float y = 0;

    void awake() override;
    void update() override;
    void late_update() override;

    void AddCamera(zk::Camera* cam) { camera_views::add_camera(Cameras, cam); }
    void AddCameras(zk::GameObject& root) { camera_views::add_cameras(Cameras, root); }
    void ClearCameras() { Cameras.clear(); }
    void SwitchCameras() { indexCamera = camera_views::switch_cameras(Cameras, indexCamera); }
};

#pragma once
// The game's alternative follow camera: chases its target along the target's up axis
// and, when it has a tank, orbits that tank with the mouse (the orbit wins in the
// same frame). Same view list as CameraFollow.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"
#include "game/cameras/camera_views.hpp"

class TankCamera2 : public zk::Component {
  public:
    /// The orbit centre.
    zk::Ref<zk::Transform> tank;
    /// Orbit distance.
    float distance = 15;
    float xSpeed = 50;
    float ySpeed = 50;
    float yMinLimit = -20;
    float yMaxLimit = 40;
    float minDistance = 1.5f;
    float maxDistance = 15;
    zk::Vec3 Offset{0, 0.5f, 0};
    /// Follow distance along the target's up axis.
    float Distance = 5;
    float Damping = 0.5f;
    float heightOffset = 3.5f;
    zk::Ref<zk::GameObject> Target;
    CameraList Cameras;
    float TurnSpeedMult = 5;
    float x = 0;
    float y = 0;
    bool control = true;
    int32_t indexCamera = 0;

    void awake() override;
    void start() override;
    void update() override;
    void late_update() override;

    void AddCamera(zk::Camera* cam) { camera_views::add_camera(Cameras, cam); }
    void AddCameras(zk::GameObject& root) { camera_views::add_cameras(Cameras, root); }
    void ClearCameras() { Cameras.clear(); }
    void SwitchCameras() { indexCamera = camera_views::switch_cameras(Cameras, indexCamera); }
};

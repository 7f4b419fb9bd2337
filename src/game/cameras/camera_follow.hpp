#pragma once
// The battle's follow camera: orbits the player's tank at a zoomable distance, turned
// by the touch pad while the screen (or the left mouse button) is held, and keeps the
// list of views the camera button cycles through. The turret and gun are laid toward
// its heading and pitch, so turning it is how the player aims.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"
#include "game/cameras/camera_views.hpp"

class CameraFollow : public zk::Component {
  public:
    /// What the camera orbits.
    zk::Ref<zk::GameObject> Target;
    zk::Ref<zk::Transform> myTransform;
    /// The view list: view 0 is this camera, then every camera of each adopted tank.
    CameraList Cameras;
    int32_t indexCamera = 0;
    /// Height of the orbit centre above the target, world units.
    float targetHeight = 2;
    /// Sideways shift of the camera, world units.
    float targetRight = 0;
    float distance = 6;
    /// When set, the yaw follows the target's yaw while nothing holds the screen.
    bool prevButtonRight = false;
    float maxDistance = 20;
    float minDistance = 5;
    float xSpeed = 250;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float zoomRate = 1;
    float camSmoothness = 0.5f;
    float rotationDampening = 3;
    float theta2 = 0.5f;
    /// Current yaw and pitch, degrees. The yaw is never wrapped.
    float x = 0;
    float y = 0;
    zk::Vec3 Vector3{0}, rightVector{0}, upVector{0}, movingVector{0}, collisionVector{0};
    bool isColliding = false;
    /// Subtracted from `distance` when placing the camera.
    float distmod = 0;
    float smoothness = 0;
    zk::Vec2 oposition1{0}, oposition2{0};

    void awake() override;
    void start() override;
    void update() override;

    void AddCamera(zk::Camera* cam) { camera_views::add_camera(Cameras, cam); }
    void AddCameras(zk::GameObject& root) { camera_views::add_cameras(Cameras, root); }
    void ClearCameras() { Cameras.clear(); }
    /// Next view; view 1 turns with 100/50, view 0 with 250/120, others keep the rates.
    void SwitchCameras();
};

#pragma once
// The cameras of the menus and showcase scenes, all orbiting a shown tank or model with
// the same angle law: yaw `x` and pitch `y` in degrees, rotation Euler(y, x, 0), the
// pitch passed through ClampAngle. `CameraMenu` answers one finger (orbit) and two
// (pinch zoom), `cameraaround` a mouse drag and the wheel, `MouseOrbit2` every mouse
// movement; `Rotateobject` turns a model slowly about its vertical axis. `ShowcaseCamera`
// lets one camera answer both a mouse (through `cameraaround`) and fingers (through
// `CameraMenu`).

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/math/math.hpp"

namespace zk {
class Transform;
}

class CameraMenu : public zk::Component {
  public:
    zk::Ref<zk::Transform> target;
    /// Nearest zoom (spreading the fingers stops here).
    float maxdistance = 1;
    /// Farthest zoom reachable by pinching in.
    float mindistance = 5;
    float distance = 10;
    float xSpeed = 250;
    float ySpeed = 120;
    int yMinLimit = -20;
    int yMaxLimit = 80;
    float x = 0;
    float y = 20;
    /// Finger positions of the last two-finger frame.
    zk::Vec2 oldPosition1{0}, oldPosition2{0};

    void start() override;
    void update() override;
    void late_update() override;

  private:
    /// Whether the one finger on the screen landed on the scene rather than on a widget.
    bool finger_on_scene_ = true;
};

class cameraaround : public zk::Component {
  public:
    zk::Ref<zk::Transform> target;
    zk::Ref<zk::Transform> myTransform;
    float targetHeight = 2;
    float targetRight = 0;
    float distance = 6;
    bool prevButtonRight = false;
    float maxDistance = 20;
    float minDistance = 5;
    float xSpeed = 250;
    float ySpeed = 120;
    int yMinLimit = -20;
    int yMaxLimit = 80;
    float zoomRate = 1;
    float camSmoothness = 0.5f;
    float rotationDampening = 3;
    float theta2 = 0.5f;
    float x = 0;
    float y = 0;
    zk::Vec3 fwd{0}, rightVector{0}, upVector{0}, movingVector{0}, collisionVector{0};
    bool isColliding = false;
    float distmod = 0;
    float smoothness = 0;

    void start() override;
    void late_update() override;

  private:
    /// Whether the held left button went down on the scene rather than on a widget.
    bool drag_on_scene_ = false;
};

class MouseOrbit2 : public zk::Component {
  public:
    zk::Ref<zk::Transform> target;
    float distance = 10;
    float xSpeed = 250;
    float ySpeed = 120;
    int yMinLimit = -20;
    int yMaxLimit = 80;
    float x = 0;
    float y = 0;

    void start() override;
    void late_update() override;
};

class Rotateobject : public zk::Component {
  public:
    /// Degrees per second about the local vertical axis.
    float speed = 0;

    void start() override;
    void update() override;
};

/// The menu's and the garage's camera for mouse and touch alike. The object carries a
/// `cameraaround` (left-button drag orbits, the wheel zooms) and a `CameraMenu` (one
/// finger orbits, two pinch), and exactly one of them drives the camera: the mouse one
/// until a finger of a touch screen touches, then the touch one until a mouse button or
/// the wheel is used again. The one taking over starts from the other's yaw, pitch and
/// distance, so the view does not jump (give `CameraMenu` a target at the orbit point
/// `cameraaround` aims at: its target raised by `targetHeight`).
///
/// It also frames the showcase for the screen's shape: on a screen narrower than
/// `referenceAspect` (4:3 against the 16:9 the menu is laid out for) the camera's vertical
/// field of view widens so that the horizontal one stays as wide as at that shape, and the
/// shown tank keeps the same share of the screen's width, clear of the button columns at
/// its sides. Wider screens keep the camera's own field of view. The orbits' distances and
/// their zoom are left as they are.
class ShowcaseCamera : public zk::Component {
  public:
    /// Whether `CameraMenu` drives the camera (fingers) rather than `cameraaround` (mouse).
    bool touch = false;
    /// Width over height the camera's own field of view is chosen for.
    float referenceAspect = 16.0f / 9.0f;
    /// The camera's own vertical field of view, degrees (taken when it starts).
    float baseFieldOfView = 0;

    /// The vertical field of view that shows as much width at `aspect` as `base` shows at
    /// `reference`, never less than `base`.
    static float FieldOfViewFor(float base, float aspect, float reference);
    void late_update() override;

    void start() override;
    void update() override;
    /// Hands the camera to the touch orbit (true) or the mouse orbit (false).
    void Use(bool fingers);
};

/*
 * Turns look input into a lasting yaw and pitch, then rebuilds the camera's position and rotation
 * from them every frame, so a change made to the transform elsewhere is overwritten while a target
 * exists. The start step seeds both angles from the scene, and the view switch changes the turn
 * rates along with the active camera.
 */
#include "game/cameras/camera_follow.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/joystick.hpp"
#include "game/battle/desktop_controls.hpp"
#include "game/cameras/player_target.hpp"
#include "game/cameras/tank_camera_effect.hpp"

using namespace zk;

void CameraFollow::awake() {
    AddCamera(get_component<Camera>());
}

void CameraFollow::start() {
    myTransform = &transform();
    // The names cross over: x holds the turn about the Y axis (yaw) and y the turn about the X
    // axis (pitch).
    const Vec3 e = transform().euler_angles();
    x = e.y;
    y = e.x;
    if (auto* body = get_component<Rigidbody>()) body->freeze_rotation = true;
}

void CameraFollow::SwitchCameras() {
    // Works out the coming index ahead of the real switch to choose the rates, so its wrap rule
    // must match switch_cameras: with 3 views, index 2 gives 0.
    const int next = indexCamera + 1 >= static_cast<int>(Cameras.size()) ? 0 : indexCamera + 1;
    if (next == 1) {
        xSpeed = 100;
        ySpeed = 50;
    } else if (next == 0) {
        xSpeed = 250;
        ySpeed = 120;
    }
    indexCamera = camera_views::switch_cameras(Cameras, indexCamera);
}

void CameraFollow::update() {
    Engine& e = *engine();
    const Input& in = e.input;
    const Vec2 pad = touchpad_axis(in);

    camera_views::keep_one_view(Cameras, game_object());

    // Retried each frame until a tank turns up; a target already set is kept.
    if (!Target)
        if (GameObject* tank = player_target::tank_object(e)) Target = tank;

    // Mouse look (a captured cursor) and the pad's right stick turn the same orbit the
    // touch pad turns, whether or not the button is held.
    const Vec2 look = DesktopControls::Look(e);
    // The factor is a fixed 0.02, not the frame time: at xSpeed 250 an input of 1 turns the yaw 5
    // degrees in that frame.
    x += look.x * xSpeed * 0.02f;
    y -= look.y * ySpeed * 0.02f;
    if (in.get_mouse_button(0) || in.touch_count() > 0) {
        x += pad.x * xSpeed * 0.02f;
        y -= pad.y * ySpeed * 0.02f;
    } else if (prevButtonRight && Target && look == Vec2(0)) {
        // Eases from the camera's present yaw by a share of the gap: with a dampening of 3 and a
        // 0.02 s frame, 6% of it.
        x = lerp_angle(transform().euler_angles().y, Target->transform().euler_angles().y,
                       rotationDampening * e.time.delta_time);
    }

    const float wheel = in.get_axis("Mouse ScrollWheel");
    // The zoom step grows with the distance: at 6, a wheel value of 0.1 and rate 1 give 5.4.
    distance -= wheel * zoomRate * std::abs(distance);
    distance = clamp(distance, minDistance, maxDistance);

    // The clamped pitch is stored back, so input beyond a limit does not pile up.
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    const Quat r = euler(y, x, 0);

    // Without a target the camera stays put, though the angles and zoom above still change.
    if (GameObject* target = Target.get()) {
        const Vec3 centre = target->transform().position() + Vec3(0, targetHeight, 0);
        const Vec3 p = centre - r * kForward * (distance - distmod) + r * kRight * targetRight +
                       CameraEffects::Offset();
        transform().set_position_and_rotation(p, r);
    }
}

ZK_REFLECT(CameraFollow, zk::Component) {
    t.field("Target", &CameraFollow::Target)
        .field("myTransform", &CameraFollow::myTransform)
        .field("Cameras", &CameraFollow::Cameras)
        .field("indexCamera", &CameraFollow::indexCamera)
        .field("targetHeight", &CameraFollow::targetHeight)
        .field("targetRight", &CameraFollow::targetRight)
        .field("distance", &CameraFollow::distance)
        .field("prevButtonRight", &CameraFollow::prevButtonRight)
        .field("maxDistance", &CameraFollow::maxDistance)
        .field("minDistance", &CameraFollow::minDistance)
        .field("xSpeed", &CameraFollow::xSpeed)
        .field("ySpeed", &CameraFollow::ySpeed)
        .field("yMinLimit", &CameraFollow::yMinLimit)
        .field("yMaxLimit", &CameraFollow::yMaxLimit)
        .field("zoomRate", &CameraFollow::zoomRate)
        .field("camSmoothness", &CameraFollow::camSmoothness)
        .field("rotationDampening", &CameraFollow::rotationDampening)
        .field("theta2", &CameraFollow::theta2)
        .field("x", &CameraFollow::x)
        .field("y", &CameraFollow::y)
        .field("Vector3", &CameraFollow::Vector3)
        .field("rightVector", &CameraFollow::rightVector)
        .field("upVector", &CameraFollow::upVector)
        .field("movingVector", &CameraFollow::movingVector)
        .field("collisionVector", &CameraFollow::collisionVector)
        .field("isColliding", &CameraFollow::isColliding)
        .field("distmod", &CameraFollow::distmod)
        .field("smoothness", &CameraFollow::smoothness)
        .field("oposition1", &CameraFollow::oposition1)
        .field("oposition2", &CameraFollow::oposition2);
}

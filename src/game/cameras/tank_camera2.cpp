/*
 * Places a camera in late_update, first by following Target and then by orbiting tank, each step
 * being skipped when its reference is empty. Content may set both references; otherwise start
 * looks for tank and update looks for Target through player_target. Distance and distance are
 * separate fields: the follow uses the first, while the orbit and the wheel use the second.
 */
#include "game/cameras/tank_camera2.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/cameras/player_target.hpp"

using namespace zk;

void TankCamera2::awake() {
    AddCamera(get_component<Camera>());
    // Seeds the orbit from the rotation set in the scene, yaw into x and pitch into y: Euler
    // angles (10, 90, 0) give x = 90 and y = 10.
    const Vec3 e = transform().euler_angles();
    x = e.y;
    y = e.x;
    // Stops physics from turning the body, because late_update steers this transform itself.
    if (auto* body = get_component<Rigidbody>()) body->freeze_rotation = true;
}

void TankCamera2::start() {
    // Tried once, so a marker that appears after start is not picked up here; the Target lookup in
    // update repeats until it succeeds.
    if (!tank)
        if (Transform* t = player_target::marker_transform(*engine())) tank = t;
}

void TankCamera2::update() {
    camera_views::keep_one_view(Cameras, game_object());
    if (!Target)
        if (GameObject* node = player_target::aim_node(*engine())) Target = node;
}

void TankCamera2::late_update() {
    if (GameObject* target = Target.get())
        camera_views::follow(transform(), target->transform(), Distance, Offset, Damping);
    if (Transform* centre = tank.get())
        camera_views::orbit(transform(), centre->position(), x, y, xSpeed, ySpeed, yMinLimit,
                            yMaxLimit, heightOffset, distance);
    // The new value is used by the next frame's orbit; the follow distance is not affected by the
    // wheel.
    distance = camera_views::zoomed(distance, minDistance, maxDistance);
}

ZK_REFLECT(TankCamera2, zk::Component) {
    t.field("tank", &TankCamera2::tank)
        .field("distance", &TankCamera2::distance)
        .field("xSpeed", &TankCamera2::xSpeed)
        .field("ySpeed", &TankCamera2::ySpeed)
        .field("yMinLimit", &TankCamera2::yMinLimit)
        .field("yMaxLimit", &TankCamera2::yMaxLimit)
        .field("minDistance", &TankCamera2::minDistance)
        .field("maxDistance", &TankCamera2::maxDistance)
        .field("Offset", &TankCamera2::Offset)
        .field("Distance", &TankCamera2::Distance)
        .field("Damping", &TankCamera2::Damping)
        .field("heightOffset", &TankCamera2::heightOffset)
        .field("Target", &TankCamera2::Target)
        .field("Cameras", &TankCamera2::Cameras)
        .field("TurnSpeedMult", &TankCamera2::TurnSpeedMult)
        .field("x", &TankCamera2::x)
        .field("y", &TankCamera2::y)
        .field("control", &TankCamera2::control)
        .field("indexCamera", &TankCamera2::indexCamera);
}

/*
 * Drives a camera in two passes per frame that both write the same transform. The update pass
 * orbits Target while the left button is held and looks for a Target when none is set; the late
 * pass follows Target, lets a middle-button orbit around cube override that, and applies the wheel
 * last. Both orbits are handed the same x, y, limits and Distance, so they work on shared state.
 */
#include "game/cameras/tank_camera.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/cameras/player_target.hpp"

using namespace zk;

// --- TankCamera

void TankCamera::awake() {
    AddCamera(get_component<Camera>());
}

void TankCamera::update() {
    Engine& e = *engine();
    if (e.input.get_mouse_button(0))
        if (GameObject* target = Target.get())
            camera_views::orbit(transform(), target->transform().position(), x, y, xSpeed, ySpeed,
                                yMinLimit, yMaxLimit, heightOffset, Distance);
    camera_views::keep_one_view(Cameras, game_object());
    // Retried every frame until aim_node returns a node. One found here is already followed in
    // this frame's late_update, while the left-button orbit above first sees it in the next frame.
    if (!Target)
        if (GameObject* node = player_target::aim_node(e)) Target = node;
}

void TankCamera::late_update() {
    if (GameObject* target = Target.get())
        camera_views::follow(transform(), target->transform(), Distance, Offset, Damping);
    if (engine()->input.get_mouse_button(2))
        if (GameObject* centre = cube.get())
            camera_views::orbit(transform(), centre->transform().position(), x, y, xSpeed, ySpeed,
                                yMinLimit, yMaxLimit, heightOffset, Distance);
    // Runs after the follow and the orbits, so a wheel step changes the camera's distance from the
    // next frame on.
    Distance = camera_views::zoomed(Distance, minDistance, maxDistance);
}

ZK_REFLECT(TankCamera, zk::Component) {
    t.field("Target", &TankCamera::Target)
        .field("cube", &TankCamera::cube)
        .field("Cameras", &TankCamera::Cameras)
        .field("minDistance", &TankCamera::minDistance)
        .field("maxDistance", &TankCamera::maxDistance)
        .field("TurnSpeedMult", &TankCamera::TurnSpeedMult)
        .field("xSpeed", &TankCamera::xSpeed)
        .field("ySpeed", &TankCamera::ySpeed)
        .field("yMinLimit", &TankCamera::yMinLimit)
        .field("yMaxLimit", &TankCamera::yMaxLimit)
        .field("indexCamera", &TankCamera::indexCamera)
        .field("Offset", &TankCamera::Offset)
        .field("Distance", &TankCamera::Distance)
        .field("Damping", &TankCamera::Damping)
        .field("heightOffset", &TankCamera::heightOffset)
        .field("x", &TankCamera::x)
        .field("y", &TankCamera::y);
}

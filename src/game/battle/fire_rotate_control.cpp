/*
 * Aims a mouse-driven mount: update() locks the cursor, yaws this object and pitches FireRotateX.
 * The pitch is tested before it is turned, so one step may overshoot the band, and the next
 * update() snaps it back to the edge.
 */
#include "game/battle/fire_rotate_control.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

ZK_REFLECT(Fire_RotateControl, zk::Component) {
    t.field("Speed", &Fire_RotateControl::Speed)
        .field("MaxAngle", &Fire_RotateControl::MaxAngle)
        .field("MinAngle", &Fire_RotateControl::MinAngle)
        .field("FireRotateX", &Fire_RotateControl::FireRotateX);
}

void Fire_RotateControl::update() {
    zk::Engine& e = *engine();
    e.input.cursor_locked = true;
    const float dt = e.time.delta_time;
    transform().rotate(zk::Vec3(0, e.input.get_axis("Mouse X") * dt * Speed, 0));

    zk::GameObject* part = FireRotateX.get();
    if (!part) return;
    zk::Transform& x = part->transform();
    const zk::Vec3 w = x.euler_angles();
    // World pitch reads in [0, 360): 0..-MinAngle is pointing down, 360-MaxAngle..360 up.
    if ((w.x >= 0 && w.x <= -MinAngle) || (w.x >= 360 - MaxAngle && w.x <= 360)) {
        x.rotate(zk::Vec3(-(e.input.get_axis("Mouse Y") * dt * Speed), 0, 0));
    } else if (w.x > 180 && w.x < 360 - MaxAngle) {
        // With MaxAngle 30 the upper edge reads 330, so a pitch of 325 is set to 330.
        x.set_euler_angles({360 - MaxAngle, w.y, w.z});
    } else if (w.x > -MinAngle) {
        x.set_euler_angles({-MinAngle, w.y, w.z});
    }
}

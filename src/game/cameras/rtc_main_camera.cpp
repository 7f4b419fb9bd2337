/*
 * Moves a camera between an orbit around the current tank and a seat on its gun marker. SetTarget
 * stores the tank, and take_target returns to the orbit and looks up the body and marker the other
 * methods rely on. ResetCamera does the one-time work of a mode change: parent, starting pose and
 * target field of view. From then on update eases the speed and field of view, and late_update
 * places the camera while it orbits.
 */
#include "game/cameras/rtc_main_camera.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "game/cameras/camera_views.hpp"

using namespace zk;

void RTC_MainCamera::awake() {
    cam = game_object().get_component_in_children<Camera>(true);
}

// Null clears the tank, its body and its marker; the camera is detached and stays where it is.
void RTC_MainCamera::SetTarget(GameObject* obj) {
    currentTank = obj ? &obj->transform() : nullptr;
    take_target();
}

void RTC_MainCamera::take_target() {
    // The orbit mode must be set before the reset: it makes ResetCamera detach from the old tank's
    // marker and keeps it from using gunCam, which is looked up for the new tank only afterwards.
    cameraMode = CameraMode::ORBIT;
    ResetCamera();
    Transform* t = currentTank.get();
    currentRigid = t ? t->game_object().get_component<Rigidbody>() : nullptr;
    gunCam = t ? t->game_object().get_component_in_children<RTC_GunCamera>(true) : nullptr;
}

void RTC_MainCamera::update() {
    Transform* t = currentTank.get();
    if (!t) return;
    Rigidbody* body = currentRigid.get();
    // Also serves a currentTank that was set as a field and not through SetTarget: the first
    // update without a body looks up its parts.
    if (!body) {
        take_target();
        return;
    }
    const float dt = engine()->time.delta_time;
    const Vec3 local_velocity = t->inverse_transform_direction(body->velocity);
    // Uses the velocity along the tank's own Z axis, so sideways sliding does not count. The
    // factor 3.6 turns 10 m/s into 36 km/h, and a 0.02 s frame closes 6% of the gap to that value.
    speed = lerp(speed, local_velocity.z * 3.6f, 3 * dt);
    if (Camera* c = cam.get()) c->field_of_view = lerp(c->field_of_view, targetFieldOfView, 5 * dt);
}

void RTC_MainCamera::late_update() {
    // Runs before the mode test, so the wheel also changes the distance during the gun view, and
    // the orbit uses it on return.
    orbitDistance = camera_views::zoomed(orbitDistance, minDistance, maxDistance);
    Transform* t = currentTank.get();
    if (!t || !currentRigid || !t->game_object().active_in_hierarchy() ||
        cameraMode != CameraMode::ORBIT)
        return;
    orbitY = clamp(orbitY, minOrbitY, maxOrbitY);
    orbitRotation = euler(orbitY, orbitX, 0);
    // With both angles 0 and the default height and distance, the camera sits 10 above the tank
    // and 10 behind it along world Z. Only the tank's position enters here, so its turning does
    // not swing the camera.
    orbitPosition = orbitRotation * Vec3(0, orbitHeight, -orbitDistance) + t->position();
    transform().set_position_and_rotation(orbitPosition, orbitRotation);
}

void RTC_MainCamera::ChangeCamera() {
    // A tank without a gun marker skips the gun view: the count runs on to the orbit.
    for (;;) {
        // With a marker, count 0 becomes 1 and opens the gun view; the next call reaches 2, wraps
        // to 0 and returns to the orbit. Without one, a single call passes through 1 and 2 and
        // ends at 0.
        cameraSwitchCount += 1;
        if (cameraSwitchCount >= 2) {
            cameraSwitchCount = 0;
            cameraMode = CameraMode::ORBIT;
            break;
        }
        if (cameraSwitchCount == 1) {
            if (gunCam) {
                cameraMode = CameraMode::FPS;
                break;
            }
            continue;
        }
        cameraMode = CameraMode::ORBIT;
        break;
    }
    ResetCamera();
}

void RTC_MainCamera::ChangeCamera(CameraMode mode) {
    cameraMode = mode;
    ResetCamera();
}

void RTC_MainCamera::ResetCamera() {
    Transform& self = transform();
    if (cameraMode == CameraMode::FPS) {
        RTC_GunCamera* marker = gunCam.get();
        // Without a marker the parent, pose and target field of view stay as they were.
        if (!marker) return;
        self.set_parent(&marker->transform(), false);
        // A zero local pose puts the camera exactly on the marker; as its child it then follows
        // the gun, so late_update has nothing to place in this mode.
        self.set_local_position(Vec3(0));
        self.set_local_rotation(identity_quat());
        targetFieldOfView = gunCameraFOV;
        return;
    }
    // Detaching comes first because the orbit pose is set in world space, and a camera still
    // parented to the gun would be carried along with it.
    self.set_parent(nullptr);
    if (Transform* t = currentTank.get()) {
        // Takes the tank's heading as the starting yaw, so the orbit begins behind it; orbitY
        // keeps its last pitch.
        orbitX = t->euler_angles().y;
        self.set_position_and_rotation(t->position(), t->rotation());
    }
    targetFieldOfView = orbitCameraFOV;
}

ZK_REFLECT(RTC_GunCamera, zk::Component) {}
ZK_REFLECT(RTC_MainCamera, zk::Component) {
    t.field("currentTank", &RTC_MainCamera::currentTank)
        .field("currentRigid", &RTC_MainCamera::currentRigid)
        .field("cam", &RTC_MainCamera::cam)
        .field("pivot", &RTC_MainCamera::pivot)
        .field("cameraMode", &RTC_MainCamera::cameraMode)
        .field("minDistance", &RTC_MainCamera::minDistance)
        .field("maxDistance", &RTC_MainCamera::maxDistance)
        .field("orbitDistance", &RTC_MainCamera::orbitDistance)
        .field("orbitHeight", &RTC_MainCamera::orbitHeight)
        .field("targetFieldOfView", &RTC_MainCamera::targetFieldOfView)
        .field("gunCameraFOV", &RTC_MainCamera::gunCameraFOV)
        .field("orbitCameraFOV", &RTC_MainCamera::orbitCameraFOV)
        .field("cameraSwitchCount", &RTC_MainCamera::cameraSwitchCount)
        .field("gunCam", &RTC_MainCamera::gunCam)
        .field("speed", &RTC_MainCamera::speed)
        .field("orbitX", &RTC_MainCamera::orbitX)
        .field("orbitY", &RTC_MainCamera::orbitY)
        .field("minOrbitY", &RTC_MainCamera::minOrbitY)
        .field("maxOrbitY", &RTC_MainCamera::maxOrbitY)
        .field("orbitXSpeed", &RTC_MainCamera::orbitXSpeed)
        .field("orbitYSpeed", &RTC_MainCamera::orbitYSpeed)
        .field("orbitPosition", &RTC_MainCamera::orbitPosition)
        .field("orbitRotation", &RTC_MainCamera::orbitRotation);
}

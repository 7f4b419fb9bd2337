/*
 * Keeps a camera on a sphere around its target, described by currentYaw, currentPitch and
 * currentZoom. Input changes those three values and UpdateTransform rebuilds the whole pose from
 * them, so anything else that moves this transform is overwritten by the next update that has a
 * target. Start seeds the values from the scene rotation and `distance`.
 */
#include "game/cameras/zoom_camera2.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "game/cameras/camera_views.hpp"

using namespace zk;

void ZoomCamera2::start() {
    const Vec3 e = transform().euler_angles();
    currentYaw = e.y;
    currentPitch = ClampAngle(e.x, yMinLimit, yMaxLimit);
    currentZoom = distance;
    UpdateTransform(currentYaw, currentPitch);
}

void ZoomCamera2::update() {
    // Without a target the pose stays as it is, and zooming, turning and click effects are all
    // off.
    if (!target) return;
    const Input& in = engine()->input;
    // An axis value of 0.1 with zoomSpeed 10 brings the camera 1 unit closer before the limits
    // apply. The starting distance is taken unlimited in start and is first clamped here.
    currentZoom =
        clamp(currentZoom - in.get_axis("Mouse ScrollWheel") * zoomSpeed, minZoom, maxZoom);
    if (in.get_mouse_button(2)) {
        // Yaw is free to pass a full turn, while pitch is held to its limits. With xSpeed 250, a
        // mouse axis value of 1 adds 5 to the yaw.
        currentYaw += in.get_axis("Mouse X") * xSpeed * 0.02f;
        currentPitch = ClampAngle(currentPitch - in.get_axis("Mouse Y") * ySpeed * 0.02f, yMinLimit,
                                  yMaxLimit);
    }
    // Done before UpdateTransform, so the click is cast from the pose the camera had before this
    // frame's input. The explosionPrefab test must stay, because the spawn dereferences it
    // unchecked.
    if (explosionPrefab && in.get_mouse_button_down(0)) spawn_explosion_under_pointer();
    UpdateTransform(currentYaw, currentPitch);
}

void ZoomCamera2::UpdateTransform(float yaw, float pitch) {
    const Quat r = euler(pitch, yaw, 0);
    // Starts currentZoom behind the origin, turns that point by the rotation and shifts it to the
    // target, so the camera looks at the target from that distance. With no target, as may happen
    // in start, the centre is the world origin.
    Vec3 p = r * Vec3(0, 0, -currentZoom);
    if (Transform* t = target.get()) p += t->position();
    transform().set_position_and_rotation(p, r);
}

void ZoomCamera2::spawn_explosion_under_pointer() {
    // A camera on this object is preferred over the main one; with neither, or when the ray hits
    // nothing, no effect is spawned.
    Camera* cam = get_component<Camera>();
    if (!cam) cam = Camera::main();
    if (!cam) return;
    Engine& e = *engine();
    const Vec2 m = e.input.mouse_position();
    const Ray ray = cam->screen_point_to_ray(Vec3(m.x, m.y, 0));
    RaycastHit hit;
    if (!e.subsystem<PhysicsWorld>().raycast(ray.origin, ray.direction, &hit)) return;
    // Looks along world up with the surface normal as its up: the effect stands on the surface.
    e.spawn(*explosionPrefab, hit.point, look_rotation(kUp, hit.normal));
}

ZK_REFLECT(ZoomCamera2, zk::Component) {
    t.field("target", &ZoomCamera2::target)
        .field("explosionPrefab", &ZoomCamera2::explosionPrefab)
        .field("distance", &ZoomCamera2::distance)
        .field("xSpeed", &ZoomCamera2::xSpeed)
        .field("ySpeed", &ZoomCamera2::ySpeed)
        .field("yMinLimit", &ZoomCamera2::yMinLimit)
        .field("yMaxLimit", &ZoomCamera2::yMaxLimit)
        .field("minZoom", &ZoomCamera2::minZoom)
        .field("maxZoom", &ZoomCamera2::maxZoom)
        .field("zoomSpeed", &ZoomCamera2::zoomSpeed)
        .field("currentZoom", &ZoomCamera2::currentZoom)
        .field("currentYaw", &ZoomCamera2::currentYaw)
        .field("currentPitch", &ZoomCamera2::currentPitch);
}

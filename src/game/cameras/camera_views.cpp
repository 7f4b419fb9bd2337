/*
 * Supplies the view switching, chase, orbit and zoom steps of the follow cameras without keeping
 * state of its own. Callers own the view list, index, angles and distance: orbit changes the
 * angles through its references, while switch_cameras and zoomed return a new value that the
 * caller must store.
 */
#include "game/cameras/camera_views.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/cameras/tank_camera_effect.hpp"

using namespace zk;

float ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return clamp(angle, min, max);
}

namespace camera_views {

namespace {
// Camera and listener switch together, so sound is heard from the view on screen.
void set_view(Camera& camera, bool on) {
    camera.set_enabled(on);
    if (auto* ears = camera.game_object().get_component<AudioListener>()) ears->set_enabled(on);
}
} // namespace

void add_camera(CameraList& cameras, Camera* camera) {
    if (camera) cameras.emplace_back(camera);
}

void add_cameras(CameraList& cameras, GameObject& root) {
    for (Camera* c : root.get_components_in_children<Camera>())
        cameras.emplace_back(c);
}

int switch_cameras(CameraList& cameras, int index) {
    index += 1;
    if (index >= static_cast<int>(cameras.size())) index = 0;
    // All views go off before the new one goes on; in a list with one view the index wraps back to
    // the same camera, which must end up on.
    for (auto& c : cameras)
        if (c) set_view(*c, false);
    // Fails only for an empty list, where the index has wrapped to 0 and the size is 0 too.
    if (index < static_cast<int>(cameras.size()))
        if (Camera* next = cameras[static_cast<size_t>(index)].get()) set_view(*next, true);
    return index;
}

void keep_one_view(const CameraList& cameras, GameObject& own) {
    for (const auto& c : cameras)
        if (c && c->enabled()) return;
    if (auto* mine = own.get_component<Camera>()) set_view(*mine, true);
}

void follow(Transform& self, const Transform& target, float dist, const Vec3& offset,
            float damping) {
    const Vec3 u = target.up();
    // The rotation is worked out from the position held before this step's move.
    self.look_at(target.position() - u * dist);
    self.set_position(lerp(self.position(), target.position() + u * dist + offset, damping) +
                      CameraEffects::Offset());
}

void orbit(Transform& self, const Vec3& centre, float& x, float& y, float x_speed, float y_speed,
           float y_min, float y_max, float height, float dist) {
    const Input& in = Engine::current().input;
    x += in.get_axis("Mouse X") * x_speed * 0.02f;
    y -= in.get_axis("Mouse Y") * y_speed * 0.02f;
    y = ClampAngle(y, y_min, y_max);
    const Quat r = euler(y, x, 0);
    self.set_position_and_rotation(r * Vec3(0, height, -dist) + centre, r);
}

float zoomed(float dist, float lo, float hi) {
    const Engine& e = Engine::current();
    // A wheel value of 0.1 in a 0.02 s frame changes the distance by 0.1 * -300 * 0.02 = -0.6.
    return clamp(dist + e.input.get_axis("Mouse ScrollWheel") * -300.0f * e.time.delta_time, lo,
                 hi);
}

} // namespace camera_views

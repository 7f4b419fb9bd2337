#pragma once
// What the three follow cameras (CameraFollow, TankCamera2, TankCamera) share: the
// pitch clamp and the list of views the camera button cycles through.

#include "engine/core/object.hpp"
#include "engine/math/math.hpp"
#include "engine/render/camera.hpp"

#include <vector>

namespace zk {
class GameObject;
class Transform;
} // namespace zk

/// Brings an angle below -360 up by one turn (and one above 360 down), then clamps it
/// to [min, max]. Only one turn is taken off, so -730 stays below -360.
float ClampAngle(float angle, float min, float max);

using CameraList = std::vector<zk::Ref<zk::Camera>>;

namespace camera_views {

/// Appends one camera at the end of the list (null is ignored).
void add_camera(CameraList& cameras, zk::Camera* camera);
/// Appends every camera in `root`'s object tree, in tree order.
void add_cameras(CameraList& cameras, zk::GameObject& root);
/// Advances `index` (wrapping to 0 at the list's length), turns every view that still
/// exists off and the new one on, each with its audio listener. Returns the new index.
/// A destroyed camera at the new index leaves every view off.
int switch_cameras(CameraList& cameras, int index);
/// When no view in the list exists and is enabled, turns on the camera on `own` and its
/// audio listener, so the player never looks at nothing.
void keep_one_view(const CameraList& cameras, zk::GameObject& own);

/// Chase step of TankCamera2 and TankCamera: look `dist` below the target along its up
/// axis, and move a `damping` fraction of the way to `dist` above it plus `offset`,
/// plus the shake offset.
void follow(zk::Transform& self, const zk::Transform& target, float dist, const zk::Vec3& offset,
            float damping);
/// Mouse orbit around `centre`: the axes "Mouse X"/"Mouse Y" turn the yaw `x` and the
/// clamped pitch `y` (rates per frame, times 0.02), then the camera sits at
/// Euler(y, x, 0) * (0, height, -dist) from the centre.
void orbit(zk::Transform& self, const zk::Vec3& centre, float& x, float& y, float x_speed,
           float y_speed, float y_min, float y_max, float height, float dist);
/// `dist` after this frame's wheel (up brings the camera closer), clamped to [lo, hi].
float zoomed(float dist, float lo, float hi);

} // namespace camera_views

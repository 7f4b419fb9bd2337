#pragma once
// A camera: what part of the world is drawn where on the screen. The projection math
// works without a window (screen size from Screen), so game code and tests can map
// world points to pixels and back headless.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"
#include "engine/math/ray.hpp"

#include <vector>

namespace zk {

enum class CameraClear { Skybox = 0, SolidColor = 1, Depth = 2, Nothing = 3 };

class Camera : public Component {
public:
    /// Vertical field of view, degrees.
    float field_of_view = 60;
    float near_clip_plane = 0.3f;
    float far_clip_plane = 1000;
    /// Cameras draw in increasing depth order; later ones draw over earlier ones.
    float depth = 0;
    /// Viewport in screen fractions: x, y (from the bottom left), width, height.
    Vec4 rect{0, 0, 1, 1};
    CameraClear clear_flags = CameraClear::Skybox;
    Color background_color{0.19f, 0.30f, 0.47f, 1};
    /// Sky gradient drawn by Skybox clearing: zenith and horizon colours.
    Color sky_color{0.32f, 0.52f, 0.86f, 1};
    Color horizon_color{0.78f, 0.86f, 0.94f, 1};
    /// Layers drawn (bit per object layer).
    int culling_mask = -1;
    bool orthographic = false;
    /// Half the vertical size of the view when orthographic.
    float orthographic_size = 5;

    void on_enable() override;
    void on_disable() override;

    /// The first enabled camera tagged "MainCamera", or null.
    static Camera* main();
    /// Enabled cameras of the running scene, in drawing order (depth, then creation).
    static std::vector<Camera*> all_cameras();

    /// Viewport in pixels: x, y from the bottom left, width, height.
    Vec4 pixel_rect() const;
    int pixel_width() const { return static_cast<int>(pixel_rect().z); }
    int pixel_height() const { return static_cast<int>(pixel_rect().w); }
    float aspect() const;

    /// World to camera space (x right, y up, z forward, no scale).
    Mat4 world_to_camera_matrix() const;
    /// Camera space to clip space in the GL convention (depth -1..1).
    Mat4 projection_matrix() const;
    Mat4 view_projection_matrix() const { return projection_matrix() * world_to_camera_matrix(); }

    /// Pixels from the bottom left of the screen; z = distance in front of the camera
    /// (negative when behind).
    Vec3 world_to_screen_point(const Vec3& p) const;
    /// Viewport fractions (0..1 across the camera's rect); z as above.
    Vec3 world_to_viewport_point(const Vec3& p) const;
    /// Screen pixels plus z = distance in front of the camera to the world point there.
    Vec3 screen_to_world_point(const Vec3& p) const;
    Vec3 viewport_to_world_point(const Vec3& p) const;
    /// The ray from the camera through a screen point (starting on the near plane).
    Ray screen_point_to_ray(const Vec3& p) const;
    Ray viewport_point_to_ray(const Vec3& p) const;

    /// Frames in which this camera really drew (kept for tests and the harness).
    unsigned long long frames_rendered = 0;
};

} // namespace zk

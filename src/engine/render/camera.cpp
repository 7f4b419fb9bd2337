/*
 * Keeps a list of enabled cameras and does the projection math between world, viewport and screen.
 * World points go through the view and projection matrices to viewport fractions and then into the
 * camera's pixel rectangle; the way back inverts the same matrices to get a ray. The matrices are
 * computed anew on each call, so changed fields take effect at once.
 */
#include "engine/render/camera.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"

#include <algorithm>

namespace zk {

ZK_REFLECT_NAMED(Camera, Component, "Camera") {
    t.field("field_of_view", &Camera::field_of_view);
    t.field("near_clip_plane", &Camera::near_clip_plane);
    t.field("far_clip_plane", &Camera::far_clip_plane);
    t.field("depth", &Camera::depth);
    t.field("rect", &Camera::rect);
    t.field("clear_flags", &Camera::clear_flags);
    t.field("background_color", &Camera::background_color);
    t.field("sky_color", &Camera::sky_color);
    t.field("horizon_color", &Camera::horizon_color);
    t.field("culling_mask", &Camera::culling_mask);
    t.field("orthographic", &Camera::orthographic);
    t.field("orthographic_size", &Camera::orthographic_size);
    t.field("frames_rendered", &Camera::frames_rendered).drawing_only();
}

namespace {
/// Enabled cameras in the order they were enabled. Kept here so that finding the main
/// camera (done every frame by many components) never walks the whole scene.
std::vector<Camera*>& enabled_cameras() {
    static std::vector<Camera*> cams;
    return cams;
}
} // namespace

// The list holds plain pointers and owns nothing, so on_disable must run before a camera is
// destroyed.
void Camera::on_enable() { enabled_cameras().push_back(this); }

void Camera::on_disable() { std::erase(enabled_cameras(), this); }

// With several matching cameras the one enabled first wins, whatever its depth.
Camera* Camera::main() {
    for (Camera* c : enabled_cameras())
        if (c->game_object().tag == "MainCamera" && c->game_object().active_in_hierarchy()) return c;
    return nullptr;
}

std::vector<Camera*> Camera::all_cameras() {
    // Sorts a copy, so the enabling order that main() relies on is kept. The stable sort leaves
    // cameras of equal depth in that order.
    std::vector<Camera*> cams = enabled_cameras();
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cams;
}

// Clamps the corners, not the size: a rect with x 0.5 and width 1 on a 1280-pixel screen gives x
// 640 and width 640. The minimum of one pixel keeps aspect() from dividing by zero.
Vec4 Camera::pixel_rect() const {
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    const float x0 = clamp01(rect.x), y0 = clamp01(rect.y);
    const float x1 = clamp01(rect.x + rect.z), y1 = clamp01(rect.y + rect.w);
    return {x0 * sw, y0 * sh, std::max(1.0f, (x1 - x0) * sw), std::max(1.0f, (y1 - y0) * sh)};
}

float Camera::aspect() const {
    const Vec4 r = pixel_rect();
    return r.z / r.w;
}

Mat4 Camera::world_to_camera_matrix() const {
    const Transform& t = transform();
    // Camera space is the object's frame without scale: x right, y up, z forward.
    const Mat4 rot = glm::mat4_cast(t.rotation());
    Mat4 world = rot;
    world[3] = Vec4(t.position(), 1);
    return glm::inverse(world);
}

Mat4 Camera::projection_matrix() const {
    const float n = near_clip_plane, f = far_clip_plane, a = aspect();
    Mat4 m(0.0f);
    if (orthographic) {
        // Half sizes: 5 at an aspect of 2 shows 10 units up and 20 across.
        const float h = orthographic_size, w = orthographic_size * a;
        m[0][0] = 1 / w;
        m[1][1] = 1 / h;
        m[2][2] = 2 / (f - n);
        m[3][2] = -(f + n) / (f - n);
        m[3][3] = 1;
        return m;
    }
    // Left-handed: +z is in front, clip w = z, depth -1 at near and +1 at far.
    const float fy = 1.0f / std::tan(field_of_view * kDeg2Rad * 0.5f);
    // Indices are column first, then row. A field of view of 60 degrees gives fy of about 1.73.
    // The near and far planes must differ, or the depth terms divide by zero.
    m[0][0] = fy / a;
    m[1][1] = fy;
    m[2][2] = (f + n) / (f - n);
    m[2][3] = 1;
    m[3][2] = -2 * f * n / (f - n);
    return m;
}

Vec3 Camera::world_to_viewport_point(const Vec3& p) const {
    const Vec4 c = view_projection_matrix() * Vec4(p, 1);
    const Vec3 cam = Vec3(world_to_camera_matrix() * Vec4(p, 1));
    // In perspective w is zero on the plane through the camera, so a tiny value replaces it.
    // Behind the camera w is negative and x and y come out mirrored; a caller has to check that z
    // is positive.
    const float w = std::abs(c.w) < 1e-12f ? 1e-12f : c.w;
    return {c.x / w * 0.5f + 0.5f, c.y / w * 0.5f + 0.5f, cam.z};
}

Vec3 Camera::world_to_screen_point(const Vec3& p) const {
    const Vec3 v = world_to_viewport_point(p);
    const Vec4 r = pixel_rect();
    return {r.x + v.x * r.z, r.y + v.y * r.w, v.z};
}

Vec3 Camera::viewport_to_world_point(const Vec3& p) const {
    const Ray ray = viewport_point_to_ray(p);
    // z is the distance along the camera's forward axis, not along the ray.
    const float along = dot(ray.direction, transform().forward());
    const Vec3 from = transform().position();
    // The orthographic ray starts on the near plane, so that distance is taken off: z 10 with near
    // 0.3 goes 9.7 along the ray. This needs a direction of length 1.
    if (orthographic) return ray.origin + ray.direction * (p.z - near_clip_plane);
    // Starts at the camera itself. If the direction advances 0.5 forward per unit, a z of 10 needs
    // 20 units along it.
    return from + ray.direction * (p.z / (along > 1e-6f ? along : 1e-6f));
}

Vec3 Camera::screen_to_world_point(const Vec3& p) const {
    const Vec4 r = pixel_rect();
    return viewport_to_world_point({(p.x - r.x) / r.z, (p.y - r.y) / r.w, p.z});
}

Ray Camera::viewport_point_to_ray(const Vec3& p) const {
    const Mat4 inv = glm::inverse(view_projection_matrix());
    const float nx = p.x * 2 - 1, ny = p.y * 2 - 1;
    // Takes the same point at depth -1 (near) and 1 (far) back to the world; the line between them
    // is the ray. p.z is not used.
    Vec4 a = inv * Vec4(nx, ny, -1, 1);
    Vec4 b = inv * Vec4(nx, ny, 1, 1);
    const Vec3 na = Vec3(a) / a.w, nb = Vec3(b) / b.w;
    return Ray(na, nb - na);
}

Ray Camera::screen_point_to_ray(const Vec3& p) const {
    // Undoes the last step of world_to_screen_point: pixel 960 in a rectangle from 640 with width
    // 640 is fraction 0.5.
    const Vec4 r = pixel_rect();
    return viewport_point_to_ray({(p.x - r.x) / r.z, (p.y - r.y) / r.w, 0});
}

} // namespace zk

#include "game/battle/ptxz.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"

#include <cmath>

ZK_REFLECT(ptxz, zk::Component) {
    t.field("RotateSpeed", &ptxz::RotateSpeed)
        .field("Limit", &ptxz::Limit)
        .field("InitLocalRotY", &ptxz::InitLocalRotY);
}

void ptxz::start() {
    InitLocalRotY = std::fmod(transform().local_euler_angles().y, 360.0f);
}

void ptxz::update() {
    zk::Transform& t = transform();
    const zk::Vec3 here = t.position();
    zk::Vec3 goal(0);
    if (zk::Camera* cam = zk::Camera::main()) {
        const zk::Vec2 mouse = engine()->input.mouse_position();
        const zk::Ray ray = cam->screen_point_to_ray({mouse.x, mouse.y, 0});
        // The horizontal plane through the turret; a ray parallel to it or pointing
        // away misses, and the goal stays at the world origin.
        if (std::abs(ray.direction.y) > 1e-6f) {
            const float d = (here.y - ray.origin.y) / ray.direction.y;
            if (d >= 0) goal = ray.get_point(d);
        }
    }
    goal.y = here.y;
    const zk::Vec3 dir = goal - here;
    if (zk::length(dir) > 1e-6f)
        t.set_rotation(zk::rotate_towards(t.rotation(), zk::look_rotation(dir),
                                          RotateSpeed * engine()->time.delta_time));

    // Outside the band the turret is held at its edge, on the side it overshot.
    const float g = zk::delta_angle(InitLocalRotY, t.local_euler_angles().y);
    if (std::abs(g) > Limit)
        t.set_local_euler_angles({0, InitLocalRotY + (g > 0 ? Limit : -Limit), 0});
}

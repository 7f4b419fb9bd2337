#include "game/weapons/uihp.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "game/cameras/tank_camera.hpp"

ZK_REFLECT(uihp, zk::Component) {}

void uihp::update() {
    if (zk::time().frame_count % 10 != 0) return;
    const zk::Transform* view = nullptr;
    if (const TankCamera* cam = engine()->find_object_of_type<TankCamera>())
        view = &cam->transform();
    else if (const zk::Camera* main = zk::Camera::main())
        view = &main->transform();
    if (view) transform().set_rotation(view->rotation());
}

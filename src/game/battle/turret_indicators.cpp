/*
 * Turns a HUD image each frame to match the yaw of a tank or its turret. Both updates read an
 * angle and hand it to show_yaw, which overwrites the image's local rotation, so nothing
 * accumulates between frames. A missing tank, turret or image leaves the rotation as it was.
 */
#include "game/battle/turret_indicators.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/battle/tank.hpp"
#include "game/cameras/tank_camera.hpp"

ZK_REFLECT(TankIndicator, zk::Component) {
    t.field("maincamera", &TankIndicator::maincamera)
        .field("rotationx", &TankIndicator::rotationx)
        .field("tankrotation", &TankIndicator::tankrotation)
        .field("rectTransform", &TankIndicator::rectTransform)
        .field("pos", &TankIndicator::pos);
}
ZK_REFLECT(paota_xuanzhuan, TankIndicator) {}
ZK_REFLECT(tank_xuanzhuan, TankIndicator) {}

void TankIndicator::show_yaw(float yaw) {
    if (zk::Image* image = tankrotation.get())
        image->transform().set_local_rotation(zk::euler(0, 0, -yaw));
}

void paota_xuanzhuan::update() {
    Tank* tank = rotationx.get();
    if (!tank) return;
    // Local angles are relative to the turret's parent, whereas tank_xuanzhuan reads world angles.
    if (zk::GameObject* turret = tank->Turret.get())
        show_yaw(turret->transform().local_euler_angles().y);
}

void tank_xuanzhuan::update() {
    if (Tank* tank = rotationx.get()) show_yaw(tank->transform().euler_angles().y);
}

#include "game/cameras/shiye_ctrl.hpp"

#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "game/menus/settings.hpp"

using namespace zk;

void ShiyeCtrl::start() {
    // A distance never stored is 300 by then (0 would clip the whole world away).
    if (CameraShiye::juli <= 0) return;
    if (Camera* main = Camera::main()) main->far_clip_plane = static_cast<float>(CameraShiye::juli);
}

ZK_REFLECT(ShiyeCtrl, zk::Component) {}

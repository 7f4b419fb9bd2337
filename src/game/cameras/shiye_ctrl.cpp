#include "game/cameras/shiye_ctrl.hpp"

#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"

using namespace zk;

void ShiyeCtrl::start() {
    // The setting belongs to the settings screen; it is read by its run-wide name so
    // the battle does not depend on the menus being linked in.
    const StaticInfo* juli = StaticRegistry::instance().find("CameraShiye.juli");
    if (!juli) return;
    const Json v = juli->get();
    // A setting never stored reads 0, which would clip the whole world away.
    if (!zk::json_float(v) || *zk::json_float(v) <= 0) return;
    if (Camera* main = Camera::main()) main->far_clip_plane = *zk::json_float(v);
}

ZK_REFLECT(ShiyeCtrl, zk::Component) {}

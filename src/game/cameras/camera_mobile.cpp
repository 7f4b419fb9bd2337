/*
 * Lowers large screens to the cap at start; both sides must exceed it, so 2400 x 720 stays
 * unchanged.
 */
#include "game/cameras/camera_mobile.hpp"

#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"

using namespace zk;

void cameraMobile::start() {
    if (Screen::width() > 1280 && Screen::height() > 720) Screen::set_resolution(1280, 720, true);
}

ZK_REFLECT(cameraMobile, zk::Component) {}

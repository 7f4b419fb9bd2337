/*
 * Drives a two-phase splash from one accumulated timer: with TimeCotrl at 2, the logo is hidden
 * from 2 seconds and the menu is requested at 4.
 */
#include "game/menus/logo_start.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

ZK_REFLECT(LogoStart, zk::Component) {
    t.field("image1", &LogoStart::image1).field("TimeCotrl", &LogoStart::TimeCotrl).field("time", &LogoStart::time);
}

void LogoStart::update() {
    time += zk::time().delta_time;
    zk::GameObject* logo = image1.get();
    if (logo) logo->set_active(true);
    // Must come after the activation above, which runs on every update.
    if (time >= TimeCotrl && logo) logo->set_active(false);
    if (time >= 2 * TimeCotrl) engine()->load_scene("zolvek_menu");
}

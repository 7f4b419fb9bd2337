/*
 * Looks up the player's controls once, then reaches the tank through them anew each frame, so a
 * change of TargetTank is followed without further calls.
 */
#include "game/weapons/shengming.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"

ZK_REFLECT(shengming, zk::Component) {
    t.field("TankController", &shengming::TankController)
        .field("shengmingzhi", &shengming::shengmingzhi)
        .field("player", &shengming::player);
    t.field("filledImage", &shengming::filledImage).field("HPtext", &shengming::HPtext);
}

void shengming::start() {
    TankController = engine()->find_object_of_type<::TankController>();
}

void shengming::late_update() {
    const ::TankController* control = TankController.get();
    const ::Tank* tank = control ? control->TargetTank.get() : nullptr;
    // Without controls or a tank the bar keeps its last fill and no defeat is declared.
    if (!tank) return;
    if (zk::Image* bar = filledImage.get())
        bar->fill_amount = static_cast<float>(tank->HP) / shengmingzhi;
    if (tank->HP <= 0) engine()->load_scene("gameover_shibai");
}

/*
 * Reads the tank through the controller found at start, fills the bar and starts the defeat when
 * HP runs out. With a delay, the first frame at HP 0 or less sets defeatAt, and from then on
 * late_update() only watches the clock. Without one, the scene is loaded from that same frame.
 */
#include "game/weapons/shengming.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"

#include <cstdio>

ZK_REFLECT(shengming, zk::Component) {
    t.field("TankController", &shengming::TankController)
        .field("shengmingzhi", &shengming::shengmingzhi)
        .field("player", &shengming::player)
        .field("DefeatDelay", &shengming::DefeatDelay)
        .field("defeatAt", &shengming::defeatAt);
    t.field("filledImage", &shengming::filledImage).field("HPtext", &shengming::HPtext);
}

void shengming::start() {
    TankController = engine()->find_object_of_type<::TankController>();
}

void shengming::late_update() {
    zk::Engine& e = *engine();
    // The tank is gone by now (its wreck stands in its place); only the clock is left.
    if (DefeatPending()) {
        if (e.time.time >= defeatAt) e.load_scene("gameover_shibai");
        return;
    }
    const ::TankController* control = TankController.get();
    const ::Tank* tank = control ? control->TargetTank.get() : nullptr;
    if (!tank) return;
    if (zk::Image* bar = filledImage.get())
        bar->fill_amount = static_cast<float>(tank->HP) / shengmingzhi;
    if (tank->HP > 0) return;
    // Setting defeatAt turns DefeatPending() on, so this branch runs once per defeat: a death at
    // 40 s with a delay of 3 loads the scene in the first frame at or after 43 s.
    if (DefeatDelay > 0) {
        defeatAt = e.time.time + DefeatDelay;
        char line[96];
        std::snprintf(line, sizeof line, "shengming: the player's tank is destroyed; defeat in %g s",
                      DefeatDelay);
        zk::log(line);
    } else {
        e.load_scene("gameover_shibai");
    }
}

/*
 * Takes the tank and its starting HP once, then refreshes the bar and the number from the tank in
 * each update. Without a tank both methods leave the widgets untouched.
 */
#include "game/weapons/tank_ai_hp_ui.hpp"

#include "engine/core/reflection.hpp"
#include "game/battle/tank.hpp"

#include <string>

ZK_REFLECT(TankAIHPUi, zk::Component) {
    t.field("tankAI", &TankAIHPUi::tankAI).field("AIhp", &TankAIHPUi::AIhp);
    t.field("aihp", &TankAIHPUi::aihp)
        .field("aihptext", &TankAIHPUi::aihptext)
        .field("tankHP", &TankAIHPUi::tankHP);
}

void TankAIHPUi::start() {
    tankAI = ::Tank::Of(game_object());
    const ::Tank* tank = tankAI.get();
    if (!tank) return;
    // Stored as the divisor for update(): a tank that started with 4 and has 3 left fills 0.75 of
    // the bar.
    aihp = static_cast<float>(tank->HP);
    if (zk::Text* text = tankHP.get()) text->text = "/" + std::to_string(tank->HP);
}

void TankAIHPUi::update() {
    const ::Tank* tank = tankAI.get();
    if (!tank) return;
    // A tank that started at 0 has no full bar to measure against.
    if (zk::Image* bar = AIhp.get(); bar && aihp != 0)
        bar->fill_amount = static_cast<float>(tank->HP) / aihp;
    if (zk::Text* text = aihptext.get()) text->text = std::to_string(tank->HP);
}

/*
 * Sums in place, so awake must run once per loaded label: a base of 50 with 120 earned shows 170.
 */
#include "game/modes/game_over_money.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_game.hpp"

#include <string>

ZK_REFLECT(GameOverMoney, zk::Component) {
    t.field("overmoney", &GameOverMoney::overmoney).field("MoneyText", &GameOverMoney::MoneyText);
}

void GameOverMoney::awake() {
    overmoney += TankGame::Money;
    if (zk::Text* text = MoneyText.get()) text->text = std::to_string(overmoney);
}

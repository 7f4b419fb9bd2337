/*
 * Both answers are looked up afresh on each call through TankGame's manager, with no pointer kept
 * here, so they follow the player into a new tank.
 */
#include "game/battle/player_tank.hpp"

#include "game/battle/game_manager.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"

Tank* battle_player_tank() {
    GameManager* manager = TankGame::TankGameManager.get();
    TankController* control = manager ? manager->TankControl.get() : nullptr;
    return control ? control->TargetTank.get() : nullptr;
}

bool named_like_player_tank(const zk::GameObject* shooter) {
    const Tank* mine = battle_player_tank();
    return shooter && mine && shooter->name == mine->game_object().name;
}

/*
 * Gives each TankGame static its single definition and registers its address under a string key,
 * so a static added to the struct needs a line in both groups.
 */
#include "game/battle/tank_game.hpp"

#include "engine/core/reflection.hpp"
#include "game/battle/game_manager.hpp"

int32_t TankGame::PlayerScore = 0;
int32_t TankGame::Money = 0;
int32_t TankGame::BattlesStarted = 0;
zk::Ref<GameManager> TankGame::TankGameManager;
std::string TankGame::BattleScene;

ZK_STATIC("TankGame.PlayerScore", &TankGame::PlayerScore);
ZK_STATIC("TankGame.Money", &TankGame::Money);
ZK_STATIC("TankGame.BattlesStarted", &TankGame::BattlesStarted);
ZK_STATIC("TankGame.TankGameManager", &TankGame::TankGameManager);
ZK_STATIC("TankGame.BattleScene", &TankGame::BattleScene);

#include "game/battle/tank_game.hpp"

#include "engine/core/reflection.hpp"

int32_t TankGame::PlayerScore = 0;
int32_t TankGame::Money = 0;

ZK_STATIC("TankGame.PlayerScore", &TankGame::PlayerScore);
ZK_STATIC("TankGame.Money", &TankGame::Money);

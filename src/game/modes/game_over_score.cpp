/*
 * Sums in place, so awake must run once per loaded label: a base of 100 with 250 scored shows 350.
 */
#include "game/modes/game_over_score.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_game.hpp"

#include <string>

ZK_REFLECT(GameOverScore, zk::Component) {
    t.field("overscore", &GameOverScore::overscore).field("ScoreText", &GameOverScore::ScoreText);
}

void GameOverScore::awake() {
    overscore += TankGame::PlayerScore;
    if (zk::Text* text = ScoreText.get()) text->text = std::to_string(overscore);
}

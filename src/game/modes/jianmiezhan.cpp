#include "game/modes/jianmiezhan.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_game.hpp"

ZK_REFLECT(jianmiezhan, zk::Component) {
    t.field("rentou", &jianmiezhan::rentou).field("rentoushu", &jianmiezhan::rentoushu);
}

void jianmiezhan::update() {
    const float score = static_cast<float>(TankGame::PlayerScore);
    if (zk::Image* bar = rentou.get())
        // A target of 0 or less is met from the start; dividing by it would give an
        // infinite or undefined fill, so the bar shows it full.
        bar->fill_amount = rentoushu > 0 ? score / rentoushu : 1.0f;
    if (score >= rentoushu) engine()->load_scene("GameOver");
}

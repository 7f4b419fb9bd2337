/*
 * Handles the "OnDead" message by comparing names, then records the kill in static state shared by
 * all tanks, so the credit outlives the dead object.
 */
#include "game/weapons/tank_is_dead.hpp"

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_game.hpp"
#include "game/battle/player_tank.hpp"

bool TankIsDead::killed = false;

ZK_REFLECT(TankIsDead, zk::Component) {
    t.field("ScorePlus", &TankIsDead::ScorePlus).field("Money", &TankIsDead::Money);
    t.message("OnDead", &TankIsDead::OnDead);
}
ZK_STATIC("TankIsDead.killed", &TankIsDead::killed);

void TankIsDead::OnDead() {
    const ::Tank* dead = get_component<::Tank>();
    const ::Tank* mine = battle_player_tank();
    if (!dead || !mine) return;
    zk::log("预备击杀");
    const zk::GameObject* killer = dead->LatestHit.get();
    if (!killer) return;
    const std::string& player = mine->game_object().name;
    zk::log(killer->name);
    zk::log(player);
    if (killer->name != player) return;
    zk::log("成功击杀");
    // A flag, not a count: two kills before it is cleared leave it simply true, while score and
    // money are added for both.
    killed = true;
    TankGame::PlayerScore += ScorePlus;
    TankGame::Money += Money;
}

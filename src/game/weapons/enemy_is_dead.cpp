/*
 * Passes each shell hit on to the DamageManager beside it and pays score and money when that
 * keeper's death message comes back, at most once per component.
 */
#include "game/weapons/enemy_is_dead.hpp"

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "game/battle/player_tank.hpp"
#include "game/battle/tank_game.hpp"
#include "game/weapons/damage_manager.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/tank_is_dead.hpp"

ZK_REFLECT(EnemyIsDead, zk::Component) {
    t.field("ScorePlus", &EnemyIsDead::ScorePlus).field("Money", &EnemyIsDead::Money);
    t.field("LatestHit", &EnemyIsDead::LatestHit);
    t.message("ApplyDamage", &EnemyIsDead::ApplyDamage);
    t.message("OnDead", &EnemyIsDead::OnDead);
}

void EnemyIsDead::ApplyDamage(const DamagePack& pack) {
    DamageManager* keeper = get_component<DamageManager>();
    // A dead enemy keeps the shooter who killed it.
    if (!keeper || keeper->HP < 0) return;
    // Must be stored before the damage is passed on: a lethal hit runs Dead() and, through its
    // message, OnDead() inside the next call, and OnDead() reads this shooter.
    LatestHit = pack.Owner;
    keeper->ApplyDamage(pack.Damage);
}

void EnemyIsDead::OnDead() {
    if (credited_ || !named_like_player_tank(LatestHit.get())) return;
    credited_ = true;
    zk::log("成功击杀");
    TankIsDead::killed = true;
    TankGame::PlayerScore += ScorePlus;
    TankGame::Money += Money;
}

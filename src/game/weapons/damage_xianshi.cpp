#include "game/weapons/damage_xianshi.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/battle/player_tank.hpp"
#include "game/battle/tank.hpp"

ZK_REFLECT(DamageXianshi, zk::Component) {
    t.field("tank", &DamageXianshi::tank).field("tankdamage", &DamageXianshi::tankdamage);
}

void DamageXianshi::update() {
    const Tank* self = get_component<Tank>();
    zk::GameObject* marker = tank.get();
    // The player is recognised by the name of the tank object that fired last.
    if (!self || !marker || !named_like_player_tank(self->LatestHit.get())) return;
    engine()
        ->spawn(*marker, transform().position() + zk::Vec3(0, 5, 0), zk::Quat(1, 0, 0, 0))
        .set_active(true);
}

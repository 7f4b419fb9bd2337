#include "game/weapons/damage_xianshi.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/battle/game_manager.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"

ZK_REFLECT(DamageXianshi, zk::Component) {
    t.field("tank", &DamageXianshi::tank).field("tankdamage", &DamageXianshi::tankdamage);
}

void DamageXianshi::update() {
    Tank* self = get_component<Tank>();
    GameManager* manager = TankGame::TankGameManager.get();
    TankController* controls = manager ? manager->TankControl.get() : nullptr;
    Tank* player = controls ? controls->TargetTank.get() : nullptr;
    zk::GameObject* marker = tank.get();
    if (!self || !player || !marker) return;
    // The player is recognised by the name of the tank object that fired last.
    zk::GameObject* hitter = self->LatestHit.get();
    if (!hitter || hitter->name != player->game_object().name) return;
    engine()
        ->spawn(*marker, transform().position() + zk::Vec3(0, 5, 0), zk::Quat(1, 0, 0, 0))
        .set_active(true);
}

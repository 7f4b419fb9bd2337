#include "game/weapons/damage_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/core/reflection.hpp"

ZK_REFLECT(DamageManager, zk::Component) {
    t.field("Effect", &DamageManager::Effect).field("HP", &DamageManager::HP).field("curHP", &DamageManager::curHP);
    t.message("ApplyDamage", &DamageManager::ApplyDamage);
}

void DamageManager::start() { curHP = HP; }

void DamageManager::ApplyDamage(int damage) {
    // A keeper standing at exactly 0 still takes damage; only overkill is ignored.
    if (HP < 0) return;
    HP -= damage;
    if (HP <= 0) Dead();
}

void DamageManager::Dead() {
    zk::Engine& engine = *this->engine();
    if (zk::GameObject* effect = Effect.get())
        engine.spawn(*effect, transform().position(), transform().rotation());
    engine.destroy(game_object());
    // Removal waits for the end of the frame, so the object's receivers still run now.
    zk::send_message(game_object(), "OnDead");
}

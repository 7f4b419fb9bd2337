#include "game/weapons/damage_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/core/reflection.hpp"
#include "game/weapons/object_pool.hpp"

ZK_REFLECT(DamageManager, zk::Component) {
    t.field("Effect", &DamageManager::Effect)
        .field("HP", &DamageManager::HP)
        .field("curHP", &DamageManager::curHP);
    t.field("objPool", &DamageManager::objPool);
    t.message("ApplyDamage", &DamageManager::ApplyDamage);
}

void DamageManager::awake() {
    objPool = get_component<ObjectPool>();
}

void DamageManager::start() {
    curHP = HP;
}

void DamageManager::ApplyDamage(int damage) {
    // A keeper standing at exactly 0 still takes damage; only overkill is ignored.
    if (HP < 0) return;
    HP -= damage;
    if (HP <= 0) Dead();
}

void DamageManager::Dead() {
    zk::Engine& engine = *this->engine();
    if (zk::GameObject* effect = Effect.get()) {
        // Through the pool only when the effect is poolable; otherwise a plain copy.
        if (ObjectPoolManager* pool = WeaponSystem::Pool.get();
            pool && effect->get_component<ObjectPool>())
            pool->Instantiate(effect, transform().position(), transform().rotation());
        else
            engine.spawn(*effect, transform().position(), transform().rotation());
    }
    // Kinds that wake without this keeper's wake-up still find their record here.
    if (!objPool) objPool = get_component<ObjectPool>();
    if (ObjectPool* rec = objPool.get())
        rec->Destroying();
    else
        engine.destroy(game_object());
    // Removal waits for the end of the frame, so the object's receivers still run now.
    zk::send_message(game_object(), "OnDead");
}

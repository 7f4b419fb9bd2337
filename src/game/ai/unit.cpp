/*
 * Keeps a running count that start() fills from the configured hit points and that damage wears
 * down until the object is removed.
 */
#include "game/ai/unit.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

ZK_REFLECT(Unit, zk::Component) {
    t.field("health", &Unit::health).field("team", &Unit::team);
    t.field("deadEffect", &Unit::deadEffect).field("curHealth", &Unit::curHealth);
}

void Unit::start() {
    curHealth = health;
}

void Unit::ApplyDamage(int amount) {
    // With 30 points left, a hit of 30 destroys the unit, while one of 29 leaves it 1.
    if (amount >= curHealth)
        Destruct();
    else
        curHealth -= amount;
}

void Unit::Destruct() {
    if (const zk::GameObject* effect = deadEffect.get())
        engine()->spawn(*effect, transform().position(), transform().rotation());
    engine()->destroy(game_object());
}

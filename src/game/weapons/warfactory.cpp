/*
 * Damage arrives as an "ApplyDamage" message carrying a DamagePack, while the display is refreshed
 * separately in update().
 */
#include "game/weapons/warfactory.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

#include <string>

int Warfactory::tongguan = 0;

ZK_REFLECT(Warfactory, DamageManager) {
    t.field("LatestHit", &Warfactory::LatestHit)
        .field("filledimage", &Warfactory::filledimage)
        .field("hp", &Warfactory::hp)
        .field("hptext", &Warfactory::hptext);
    // ApplyDamage is overloaded, since the base versions are brought in too; the cast selects the
    // one taking a DamagePack.
    t.message("ApplyDamage",
              static_cast<void (Warfactory::*)(const DamagePack&)>(&Warfactory::ApplyDamage));
}
ZK_STATIC("Warfactory.tongguan", &Warfactory::tongguan);

void Warfactory::ApplyDamage(const DamagePack& pack) {
    if (HP < 0) return;
    LatestHit = pack.Owner;
    HP -= pack.Damage;
    if (HP <= 0) {
        Dead();
        // Set before the load is requested, so the next scene can already read it.
        tongguan = 1;
        engine()->load_scene("Gameover");
    }
}

void Warfactory::update() {
    if (zk::Image* bar = filledimage.get()) bar->fill_amount = static_cast<float>(HP) / hp;
    if (zk::Text* text = hptext.get()) text->text = std::to_string(HP);
}

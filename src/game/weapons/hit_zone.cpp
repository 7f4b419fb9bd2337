/*
 * Turns a hit on one part into damage on the whole tank. ApplyDamage gets the amount from the
 * subclass's scaled(), shows it as a number, records the shooter and lowers the tank's HP;
 * update() then times the notice that the subclasses draw through notice_shown() and
 * notice_rect().
 */
#include "game/weapons/hit_zone.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"
#include "game/battle/player_tank.hpp"
#include "game/battle/tank.hpp"
#include "game/weapons/damage_popup.hpp"
#include "game/weapons/object_pool.hpp"

ZK_REFLECT(HitZone, zk::Component) {
    t.field("damageObject", &HitZone::damageObject)
        .field("DamageMultiplier", &HitZone::DamageMultiplier);
    t.field("Weakness", &HitZone::Weakness).field("Weakness_en", &HitZone::Weakness_en);
    t.field("tank", &HitZone::tank).field("time", &HitZone::time);
    t.field("XianshiTime", &HitZone::XianshiTime).field("Weak", &HitZone::Weak);
    t.message("ApplyDamage", &HitZone::ApplyDamage);
}

void HitZone::start() {
    tank = ::Tank::Of(game_object());
}

void HitZone::update() {
    if (!Weak) return;
    time += zk::time().delta_time;
    if (time >= XianshiTime) {
        Weak = false;
        time = 0;
    }
}

void HitZone::ApplyDamage(const DamagePack& pack) {
    ::Tank* t = tank.get();
    if (!t || t->HP < 0) return;
    const int lost = scaled(pack.Damage);
    if (zk::GameObject* popup = damageObject.get()) {
        // The popup gets the scaled amount, not the pack's own: a 100 hit on a part that doubles
        // shows 200.
        if (zk::GameObject* shown = WeaponSystem::Spawn(
                popup, transform().position() + zk::Vec3(0, 8, 0), zk::identity_quat()))
            if (auto* number = shown->get_component<DamagePopup>()) number->DamageValue = lost;
    }
    t->LatestHit = pack.Owner;
    // The clock is not restarted here, so with XianshiTime 2 a second hit at 1.5 seconds still
    // sees the notice end at about 2.
    Weak = true;
    t->HP -= lost;
    if (t->HP <= 0) t->Dead();
}

bool HitZone::notice_shown() const {
    const ::Tank* t = tank.get();
    return Weak && t && named_like_player_tank(t->LatestHit.get());
}

zk::Rect HitZone::notice_rect() {
    return {515, 100, static_cast<float>(zk::Screen::width() / 5),
            static_cast<float>(zk::Screen::height() / 5)};
}

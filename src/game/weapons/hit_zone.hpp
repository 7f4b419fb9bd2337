#pragma once
// What the weak-spot (HitMultiplier) and armour-plate (HitMultiplier2) parts of a tank
// share: they sit on child objects with their own colliders, find their tank when they
// start, take "ApplyDamage" packs, pass the scaled amount to the tank's hit points, show
// a damage number over the part for everyone's shots, and raise a notice for
// XianshiTime seconds that the drawing pass shows when the player made the hit.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/draw_list.hpp"
#include "game/weapons/damage_pack.hpp"

#include <string>

class Tank;

class HitZone : public zk::Component {
  public:
    /// Damage-number template spawned 8 units above the part at every hit.
    zk::Ref<zk::GameObject> damageObject;
    float DamageMultiplier = 2;
    /// Notice images for Chinese and English mode.
    std::string Weakness;
    std::string Weakness_en;
    /// The tank this part belongs to, found at start (Tank::Of).
    zk::Ref<::Tank> tank;
    /// Seconds the current notice has shown.
    float time = 0;
    /// Seconds a notice lasts (a scene value).
    float XianshiTime = 0;
    /// A notice is showing.
    bool Weak = false;

    void start() override;
    void update() override;

    /// Ignored without a tank or once the tank's HP is below 0 (exactly 0 still takes it).
    void ApplyDamage(const DamagePack& pack);

    /// The hit points a hit of `damage` removes, truncated toward zero.
    virtual int scaled(int damage) const = 0;

  protected:
    /// Weak, and the tank's last hit came from the player's tank.
    bool notice_shown() const;
    /// Where notices go: x 515, y 100 from the top left, a fifth of the screen each way.
    static zk::Rect notice_rect();
};

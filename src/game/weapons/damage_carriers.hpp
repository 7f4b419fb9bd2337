#pragma once
// Damage carriers: what a projectile does when it strikes or its fuse runs out.
// DamageBase holds who fired and which tags are hit. Damage and Damage1 send
// "ApplyDamage" with a DamagePack to the object struck (contact damage) or to every
// collider's object within the blast (area damage), push bodies away, spawn the
// detonation effect, and then return to their pool or are removed. Damage draws its
// amount from a range every frame; Damage1 sends its fixed amount.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

#include <string>
#include <vector>

namespace zk {
struct Collision;
}
class ObjectPool;

class DamageBase : public zk::Component {
  public:
    /// Detonation effect template.
    zk::Ref<zk::GameObject> Effect;
    /// The firing tank; area damage never reaches it.
    zk::Ref<zk::GameObject> Owner;
    /// Damage sent with each hit.
    int Damage = 0;
    /// Never sent: packs always carry 0 there.
    int Damage1 = 20;
    zk::Ref<ObjectPool> objectPool;
    std::vector<std::string> TargetTag{"Enemy"};
    std::vector<std::string> IgnoreTag;

    /// False when `gob` carries one of the ignored tags.
    bool DoDamageCheck(const zk::GameObject& gob) const;
    /// The carrier's collider stops touching the colliders of `owner` and every
    /// collider under the root of Owner.
    void IgnoreSelf(zk::GameObject& owner);
};

/// Contact or blast damage with a fixed amount; the common part of both carriers.
class Damage1 : public DamageBase {
  public:
    /// False: contact damage; true: area damage.
    bool Explosive = false;
    float DamageRadius = 20;
    /// Radius of the explosion push.
    float ExplosionRadius = 20;
    float ExplosionForce = 1000;
    /// Detonates on contact.
    bool HitedActive = true;
    /// Time fuse, seconds (0: none).
    float TimeActive = 0;
    /// Time the carrier was last enabled.
    float timetemp = 0;
    zk::Ref<ObjectPool> objPool;

    void awake() override;
    void on_enable() override;
    void update() override;
    void on_collision_enter(const zk::Collision& collision) override;

    /// Spawns the effect, runs the blast when explosive, then returns or removes the carrier.
    void Active();
    /// Pushes bodies in ExplosionRadius and damages every collider's object in DamageRadius.
    void ExplosionDamage();
    /// Sends the contact damage to the object struck.
    void NormalDamage(const zk::Collision& collision);

  protected:
    /// The amount about to be sent by a blast.
    virtual void blast_sending(int) {}
    /// Draws the amount for this frame (nothing for a fixed amount).
    virtual void draw_damage() {}

  private:
    /// Spent since it was last enabled: further contacts of the same step are ignored.
    bool spent_ = false;
};

/// The projectile carrier whose amount is drawn each frame from minDamge..maxDamge-1.
class Damage : public Damage1 {
  public:
    int minDamge = 0;
    int maxDamge = 0;
    /// The last amount a blast sent.
    int damageChuanshu = 0;

  protected:
    void blast_sending(int amount) override { damageChuanshu = amount; }
    void draw_damage() override;
};

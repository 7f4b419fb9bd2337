#pragma once
// The weapon system's hit-point keeper: takes damage, and at 0 hit points spawns its
// death effect, removes its object and tells the object's components "OnDead".

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class ObjectPool;

class DamageManager : public zk::Component {
  public:
    /// Death effect template spawned by Dead().
    zk::Ref<zk::GameObject> Effect;
    /// Current hit points; may go below 0 on overkill.
    int HP = 100;
    /// The starting hit points, copied from HP at start.
    int curHP = 0;
    /// The pool record on the same object, taken at wake-up; present only when pooled.
    zk::Ref<ObjectPool> objPool;

    void awake() override;
    void start() override;

    /// The keeper's own damage entry: ignored once HP is below 0; at 0 or less, Dead().
    virtual void ApplyDamage(int damage);
    /// Spawns the effect, returns the object to its pool (or removes it at the end of the
    /// frame) and sends "OnDead".
    void Dead();
    int GetCurHP() const { return curHP; }
};

#pragma once
// Reuse of short-lived objects (projectiles, muzzle flashes, shell cases, effects).
// An ObjectPool record on a template's root makes its copies reusable: returning one
// hides it at its resting pose instead of destroying it, and the scene's
// ObjectPoolManager hands out the first resting copy of the same template before it
// makes a new one. WeaponSystem.Pool is the scene's manager (none without one); the
// weapon system spawns through it when it is set.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"

#include <vector>

namespace zk {
class Rigidbody;
class LineRenderer;
class TrailRenderer;
} // namespace zk

class ObjectPool : public zk::Component {
  public:
    /// In use (set whenever the copy is shown); false while resting.
    bool Active = false;
    /// The template this copy was made from.
    zk::Ref<zk::GameObject> Prefab;
    /// Seconds until the copy returns by itself; 0 or less: no automatic return.
    float LifeTime = 0;
    zk::Vec3 positionTemp{0};
    zk::Quat rotationTemp{1, 0, 0, 0};
    zk::Vec3 scaleTemp{1};
    zk::Ref<zk::Rigidbody> rigidBody;
    zk::Ref<zk::LineRenderer> lineRenderer;
    zk::Ref<zk::TrailRenderer> trailRenderer;
    /// The trail's length in time, restored one frame after a spawn.
    float trailTemp = 0;

    void awake() override;
    void on_enable() override;
    void update() override;

    /// Puts the copy to use at the given pose; `lifeTime` -1 keeps the record's own.
    void OnSpawn(const zk::Vec3& position, const zk::Vec3& scale, const zk::Quat& rotation,
                 zk::GameObject* prefab, float lifeTime);
    /// Returns the copy after `time` seconds (replacing an earlier schedule); without a
    /// pool manager in the scene the copy is destroyed then instead.
    void SetDestroy(float time);
    void Destroying(float time) { SetDestroy(time); }
    /// Returns the copy now: hidden, at rest, with its motion, line and trail cleared.
    void Destroying();

  private:
    double returnAt_ = -1;
    bool restoreTrail_ = false;
};

class ObjectPoolManager : public zk::Component {
  public:
    /// Every record the manager has made, in order of making.
    std::vector<zk::Ref<ObjectPool>> usedObject;

    /// The first resting copy of `obj`, put to use, or a new copy (added to the pool
    /// when it has a record). `lifeTime` -1 keeps the record's own.
    zk::GameObject* Instantiate(zk::GameObject* obj, const zk::Vec3& position,
                                const zk::Quat& rotation, float lifeTime);
    zk::GameObject* Instantiate(zk::GameObject* obj, const zk::Vec3& position,
                                const zk::Quat& rotation) {
        return Instantiate(obj, position, rotation, -1);
    }
};

struct WeaponSystem {
    /// The scene's pool manager, or none.
    static zk::Ref<ObjectPoolManager> Pool;

    /// Spawns `obj` through the pool when there is one; a copy without a pool record
    /// (or any copy without a pool) is destroyed after `lifeTime` when it is above 0.
    static zk::GameObject* Spawn(zk::GameObject* obj, const zk::Vec3& position,
                                 const zk::Quat& rotation, float lifeTime = -1);
    /// Returns `go` to its pool after `delay` when it has a record and the scene a pool
    /// manager, else destroys it then.
    static void Release(zk::GameObject& go, float delay = 0);
};

/// Fills WeaponSystem.Pool with the scene's pool manager when it wakes.
class WeaponSystemManager : public zk::Component {
  public:
    void awake() override;
    void start() override;
};

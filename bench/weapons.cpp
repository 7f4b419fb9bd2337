// Frame cost of a battle's weapons: 200 pooled projectiles kept in flight with real
// bodies and contacts, and 50 blasts a second, among 20 tanks (a body with a hull and
// two part colliders each) on a ground slab, at 120 frames a second.

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/weapons/damage_carriers.hpp"
#include "game/weapons/damage_manager.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/mover_bullet.hpp"
#include "game/weapons/object_pool.hpp"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

namespace {

// Runs a steady exchange of fire and times its frames. Two switched-off templates, a flying shell
// and a stationary blast, are copied through WeaponSystem::Spawn; a step tops up the shells, adds
// the blasts that are due and ticks the engine. Damage reaches the PackCounter components as
// messages and is summed in one static total. The pool and weapon managers are created before
// anything is spawned, and 240 steps run before timing starts.
constexpr float kDt = 1.0f / 120;

/// Counts the damage packs the tanks and their parts receive.
class PackCounter : public zk::Component {
  public:
    static long received;
    void ApplyDamage(const DamagePack&) { ++received; }
};
// Never reset, even when the library runs the benchmark function again, so readers have to take a
// difference.
long PackCounter::received = 0;

zk::GameObject& projectile_template(zk::Engine& engine, bool explosive) {
    auto& go = engine.create_object(explosive ? "HE" : "AP");
    go.tag = "paodan";
    go.add_component<ObjectPool>();
    go.add_component<zk::Rigidbody>().use_gravity = false;
    go.add_component<zk::SphereCollider>().radius = 0.12f;
    auto& mover = go.add_component<MoverBullet>();
    // A blast has no speed and stays where it is spawned; a shell flies at a constant 60, since
    // speed and top speed are equal.
    mover.Speed = mover.SpeedMax = explosive ? 0.0f : 60.0f;
    mover.Lifetime = 3;
    auto& carrier = go.add_component<Damage>();
    carrier.minDamge = 1;
    carrier.maxDamge = 3;
    carrier.Explosive = explosive;
    carrier.DamageRadius = carrier.ExplosionRadius = 6;
    carrier.ExplosionForce = 20000;
    carrier.HitedActive = !explosive; // blasts go off by their time fuse at once
    // The template serves only as a source for copies and must not fly or explode itself.
    go.set_active(false);
    return go;
}

} // namespace

ZK_REFLECT(PackCounter, zk::Component) {
    // Registers the handler under its message name, so a sender can reach it without knowing this
    // class.
    t.message("ApplyDamage", &PackCounter::ApplyDamage);
}

static void BM_Frame200ProjectilesAnd50BlastsPerSecond(benchmark::State& state) {
    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{}};
    auto& poolObject = engine.create_object("Pool");
    poolObject.add_component<ObjectPoolManager>();
    poolObject.add_component<WeaponSystemManager>();
    auto& ground = engine.create_object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_component<zk::BoxCollider>().size = {400, 1, 400};
    std::vector<zk::Vec3> tanks;
    for (int i = 0; i < 20; ++i) {
        auto& tank = engine.create_object("Tank" + std::to_string(i));
        // Five columns and four rows, 25 m apart: tank 7 stands at x = 0, z = -15. The spacing is
        // well beyond the 6 m blast radius, so one blast does not cover a neighbouring tank.
        const zk::Vec3 at{static_cast<float>((i % 5) * 25 - 50), 1.0f,
                          static_cast<float>((i / 5) * 25 - 40)};
        tank.transform().set_position(at);
        tank.add_component<zk::BoxCollider>().size = {3, 1.2f, 6};
        tank.add_component<zk::Rigidbody>().mass = 20000;
        // About 1.07 billion points against 1 to 3 per hit, so the number of tanks stays at 20
        // throughout.
        tank.add_component<DamageManager>().HP = 1 << 30;
        // Hull and parts each have a counter, so the total covers packs delivered to any of them.
        tank.add_component<PackCounter>();
        for (float x : {-1.0f, 1.0f}) {
            auto& partObject = engine.create_object("Part");
            partObject.transform().set_parent(&tank.transform(), false);
            partObject.transform().set_local_position({x, 1, 0});
            partObject.add_component<zk::BoxCollider>().size = {1, 0.8f, 1};
            partObject.add_component<PackCounter>();
        }
        // Aim points are the starting positions; they do not follow a tank that gets pushed away.
        tanks.push_back(at);
    }
    zk::GameObject& ap = projectile_template(engine, false);
    zk::GameObject& he = projectile_template(engine, true);
    engine.tick(kDt);

    float blastCarry = 0;
    long blasts = 0, frames = 0;
    auto step = [&] {
        // Keep 200 shells flying: each leaves 40 m from a tank, aimed at it.
        int flying = 0;
        // Only shells count toward the 200; blasts carry the same component and add 0.
        for (Damage* d : engine.find_objects_of_type<Damage>())
            flying += d->Explosive ? 0 : 1;
        for (int i = flying; i < 200; ++i) {
            const zk::Vec3 aim = tanks[static_cast<size_t>(zk::rng().range(0, 20))];
            const zk::Vec3 from = aim + zk::Vec3(zk::rng().range(-40.0f, 40.0f), 6, -40);
            WeaponSystem::Spawn(&ap, from, zk::look_rotation(glm::normalize(aim - from)));
        }
        // Each frame earns 50 / 120, about 0.417 of a blast, and the remainder is carried over.
        // The third frame reaches 1.25, fires one and keeps 0.25, so 12 frames give about 5
        // blasts.
        for (blastCarry += 50 * kDt; blastCarry >= 1; blastCarry -= 1, ++blasts) {
            const zk::Vec3 at =
                tanks[static_cast<size_t>(zk::rng().range(0, 20))] + zk::Vec3(0, 2, 3);
            WeaponSystem::Spawn(&he, at, zk::Quat(1, 0, 0, 0));
        }
        engine.tick(kDt);
        ++frames;
    };
    for (int i = 0; i < 240; ++i)
        step(); // reach the steady state
    // Snapshots taken after the warm-up keep its packs and frames out of the average.
    const long before = PackCounter::received;
    const long framesBefore = frames;
    for (auto _ : state)
        step();
    state.counters["packs_per_frame"] = static_cast<double>(PackCounter::received - before) /
                                        static_cast<double>(frames - framesBefore);
    state.counters["pooled"] = static_cast<double>(WeaponSystem::Pool->usedObject.size());
    // Both totals include the warm-up, so the ratio still comes out near 0.417.
    state.counters["blasts_per_frame"] = static_cast<double>(blasts) / static_cast<double>(frames);
}
BENCHMARK(BM_Frame200ProjectilesAnd50BlastsPerSecond)->Unit(benchmark::kMicrosecond);

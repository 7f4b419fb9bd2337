// Physics cost of a battle: one fixed step with 20 tanks on 16 wheel colliders each,
// 100 projectiles in flight and a 512 x 512 heightfield, run through the engine and,
// beside it, the same work written directly on Bullet (boxes, spheres, 320 wheel rays
// with spring forces), so the engine's overhead reads as the ratio of the two.
// Also 10,000 ray casts and 10,000 overlap-sphere queries, engine and bare Bullet.

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Builds one battle twice, as EngineBattle from engine components and as BareBattle from Bullet
// objects, both from the shared constants, height function and placement functions. Each
// constructor places everything with reset() and runs 50 steps before a benchmark touches the
// scene. The step benchmarks then call step() and rewind the scene at intervals outside the
// timing, while the query benchmarks leave it standing still and send a fixed list of rays or
// spheres into it. A size, mass, spring or torque changed in one scene has to be changed in the
// other too, or the times stop being comparable.
constexpr int kGrid = 512;
constexpr float kSize = 512;  // metres across
constexpr float kRelief = 20; // metres from the lowest to the highest point
constexpr int kTanks = 20;
constexpr int kProjectiles = 100;
constexpr float kStep = 0.02f;

// The waves add at most 0.35 either way to 0.5, so the result stays within 0.15 to 0.85. Scaled by
// kRelief that is 3 to 17 m, inside the 0 to kRelief range BareBattle declares to Bullet.
float terrain_height01(int x, int z) {
    return 0.5f + 0.25f * std::sin(x * 0.031f) * std::cos(z * 0.027f) + 0.1f * std::sin((x + z) * 0.11f);
}
// Takes the grid sample at or just below the point without interpolating: x = 60 becomes 59.88 and
// reads column 59. Callers add clearance on top.
float terrain_height(float x, float z) { // world, close enough for placing things
    return terrain_height01(static_cast<int>(x * (kGrid - 1) / kSize), static_cast<int>(z * (kGrid - 1) / kSize)) *
           kRelief;
}

// Five columns and four rows, 90 m apart; tank 7 is in column 2 of row 1, at x = 240, z = 170. The
// y of 0 is a placeholder, since both reset() methods take the height from the terrain.
zk::Vec3 tank_spot(int i) { return {60.0f + (i % 5) * 90.0f, 0, 80.0f + (i / 5) * 90.0f}; }
// Shells start side by side from x = 10 to about 495, at heights of 50 to 56 m. That is far above
// the 17 m the terrain can reach, so in level flight they do not meet the ground.
zk::Vec3 projectile_spot(int i) { return {10.0f + i * 4.9f, kRelief + 30 + (i % 7), 20.0f}; }

/// The battle scene built through the engine's components.
struct EngineBattle {
    zk::Engine engine{zk::EngineConfig{}};
    // Plain pointers to components that live in the engine above; the vectors own nothing.
    std::vector<zk::Rigidbody*> tanks, shells;
    // One inner list of 16 wheels per tank, kept so the benchmark can count the wheels on the
    // ground.
    std::vector<std::vector<zk::WheelCollider*>> wheels;

    EngineBattle() {
        auto& land = engine.create_object("Terrain");
        auto& t = land.add_component<zk::TerrainCollider>();
        t.resolution = kGrid;
        t.size = {kSize, kRelief, kSize};
        t.heights.resize(static_cast<size_t>(kGrid) * kGrid);
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x) t.heights[static_cast<size_t>(z) * kGrid + x] = terrain_height01(x, z);
        for (int i = 0; i < kTanks; ++i) {
            auto& hull = engine.create_object("Tank");
            hull.add_component<zk::BoxCollider>().size = {3, 1, 6};
            auto& turret = engine.create_object("Turret");
            // Turret and wheels are children of the hull and have no Rigidbody of their own, so a
            // tank is one 20,000 kg body, as in BareBattle.
            turret.transform().set_parent(&hull.transform(), false);
            turret.transform().set_local_position({0, 0.9f, 0});
            turret.add_component<zk::BoxCollider>().size = {2, 0.8f, 2.5f};
            auto* rb = &hull.add_component<zk::Rigidbody>();
            rb->mass = 20000;
            tanks.push_back(rb);
            wheels.emplace_back();
            for (int side = 0; side < 2; ++side)
                for (int k = 0; k < 8; ++k) {
                    auto& w = engine.create_object("Wheel");
                    w.transform().set_parent(&hull.transform(), false);
                    // Two rows of eight at x = -1.5 and 1.5, with z running from -2.45 to 2.45 in
                    // steps of 0.7. BareBattle::step starts its rays at the same points.
                    w.transform().set_local_position({side ? 1.5f : -1.5f, -0.2f, -2.45f + k * 0.7f});
                    auto& wc = w.add_component<zk::WheelCollider>();
                    wc.radius = 0.35f;
                    wc.mass = 40;
                    wc.suspension_spring = {60000, 8000, 0.5f};
                    wc.motor_torque = side ? 250.0f : 350.0f; // drive in wide circles
                    wheels.back().push_back(&wc);
                }
        }
        for (int i = 0; i < kProjectiles; ++i) {
            auto& p = engine.create_object("Shell");
            p.add_component<zk::SphereCollider>().radius = 0.1f;
            auto* rb = &p.add_component<zk::Rigidbody>();
            rb->mass = 10;
            rb->use_gravity = false;
            shells.push_back(rb);
        }
        reset();
        engine.subsystem<zk::PhysicsWorld>().sync_transforms();
        for (int i = 0; i < 50; ++i) step(); // settle on the suspensions
    }
    // Puts the tanks back on their spots, upright and at rest. Clearing both velocities matters
    // because a moved body would otherwise carry its old motion into the next round.
    void reset() {
        for (int i = 0; i < kTanks; ++i) {
            const zk::Vec3 s = tank_spot(i);
            tanks[i]->transform().set_position({s.x, terrain_height(s.x, s.z) + 1.2f, s.z});
            tanks[i]->transform().set_rotation(zk::identity_quat());
            tanks[i]->velocity = tanks[i]->angular_velocity = zk::Vec3(0);
        }
        reset_shells();
    }
    void reset_shells() {
        for (int i = 0; i < kProjectiles; ++i) {
            // Position and velocity are set together, so every round of flight starts alike at 80
            // m/s along z.
            shells[i]->transform().set_position(projectile_spot(i));
            shells[i]->velocity = {0, 0, 80};
        }
    }
    void step() { engine.subsystem<zk::PhysicsWorld>().fixed_step(engine); }
};

/// The same scene on Bullet alone.
struct BareBattle {
    btDefaultCollisionConfiguration config;
    // The world is constructed from the addresses of the dispatcher, broadphase, solver and
    // configuration, so these members have to come before it.
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet's heightfield keeps a pointer to these samples instead of copying them, so the vector
    // must not be resized once the shape exists.
    std::vector<float> heights;
    std::unique_ptr<btHeightfieldTerrainShape> terrain_shape;
    btCollisionObject terrain;
    // Bullet boxes take half extents: this is the 3 x 1 x 6 hull of EngineBattle, and the turret
    // below is its 2 x 0.8 x 2.5 box.
    btBoxShape hull_box{btVector3(1.5f, 0.5f, 3)};
    btBoxShape turret_box{btVector3(1, 0.4f, 1.25f)};
    btSphereShape shell_shape{0.1f};
    // The bodies hold bare pointers to their shapes; this list owns the compounds and keeps them
    // alive.
    std::vector<std::unique_ptr<btCompoundShape>> hull_shapes;
    std::vector<std::unique_ptr<btRigidBody>> tanks, shells;

    BareBattle() {
        world.setGravity(btVector3(0, -9.81f, 0));
        heights.resize(static_cast<size_t>(kGrid) * kGrid);
        // Samples are stored in metres here, while the engine's collider receives 0 to 1 values
        // and a separate size.
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x) heights[static_cast<size_t>(z) * kGrid + x] = terrain_height01(x, z) * kRelief;
        terrain_shape = std::make_unique<btHeightfieldTerrainShape>(kGrid, kGrid, heights.data(), 0.0f, kRelief, 1, false);
        // 512 samples leave 511 gaps, so the spacing is 512 / 511, about 1.002 m, to span the full
        // 512 m.
        const float sp = kSize / (kGrid - 1);
        terrain_shape->setLocalScaling(btVector3(sp, 1, sp));
        terrain_shape->buildAccelerator();
        terrain.setCollisionShape(terrain_shape.get());
        // Bullet centres a heightfield on the middle of its extent and of its declared height
        // range. Moving it by half of each puts the corner at the origin and height 0 at y = 0;
        // without the 10 m lift the ground would lie that much too low.
        terrain.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(kSize / 2, kRelief / 2, kSize / 2)));
        // The filter leaves out other static objects, which the ground never needs to be tested
        // against.
        world.addCollisionObject(&terrain, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        for (int i = 0; i < kTanks; ++i) {
            // With two children a bounding tree is not worth having, so it is turned off; the 2 is
            // the expected child count.
            auto shape = std::make_unique<btCompoundShape>(false, 2);
            shape->addChildShape(btTransform::getIdentity(), &hull_box);
            shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, 0)), &turret_box);
            btVector3 inertia;
            shape->calculateLocalInertia(20000, inertia);
            auto body = std::make_unique<btRigidBody>(20000, nullptr, shape.get(), inertia);
            world.addRigidBody(body.get());
            tanks.push_back(std::move(body));
            hull_shapes.push_back(std::move(shape));
        }
        for (int i = 0; i < kProjectiles; ++i) {
            btVector3 inertia;
            shell_shape.calculateLocalInertia(10, inertia);
            auto body = std::make_unique<btRigidBody>(10, nullptr, &shell_shape, inertia);
            world.addRigidBody(body.get());
            // Must follow addRigidBody, which gives the body the world's gravity and would
            // overwrite the zero.
            body->setGravity(btVector3(0, 0, 0));
            // A shell covers 80 * 0.02 = 1.6 m per step, many times its 0.2 m diameter. Motion
            // beyond 0.1 m in a step therefore uses the swept test, with a sphere slightly smaller
            // than the shell, so it cannot skip through a thin target.
            body->setCcdMotionThreshold(0.1f);
            body->setCcdSweptSphereRadius(0.08f);
            shells.push_back(std::move(body));
        }
        reset();
        for (int i = 0; i < 50; ++i) step();
    }
    void reset() {
        for (int i = 0; i < kTanks; ++i) {
            const zk::Vec3 s = tank_spot(i);
            tanks[i]->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(s.x, terrain_height(s.x, s.z) + 1.2f, s.z)));
            tanks[i]->setLinearVelocity(btVector3(0, 0, 0));
            tanks[i]->setAngularVelocity(btVector3(0, 0, 0));
            // A body at rest may have been put to sleep, and moving it does not wake it.
            tanks[i]->activate(true);
        }
        reset_shells();
    }
    void reset_shells() {
        for (int i = 0; i < kProjectiles; ++i) {
            const zk::Vec3 p = projectile_spot(i);
            shells[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            shells[i]->setLinearVelocity(btVector3(0, 0, 80));
            shells[i]->activate(true);
        }
    }
    /// 16 rays per tank and a spring and a drive force per grounded wheel.
    void step() {
        // Forces are gathered for every tank before the world advances. Bullet clears them after
        // the step, so they have to be applied afresh each time.
        for (auto& t : tanks) {
            const btTransform& tr = t->getWorldTransform();
            const btVector3 up = tr.getBasis().getColumn(1);
            const btVector3 fwd = tr.getBasis().getColumn(2);
            for (int side = 0; side < 2; ++side)
                for (int k = 0; k < 8; ++k) {
                    const btVector3 top = tr * btVector3(side ? 1.5f : -1.5f, -0.2f, -2.45f + k * 0.7f);
                    const btVector3 bottom = top - up * 0.65f;
                    btCollisionWorld::ClosestRayResultCallback cb(top, bottom);
                    world.rayTest(top, bottom, cb);
                    // A wheel whose ray meets nothing, or whose nearest hit is its own tank, gives
                    // neither spring nor drive force in this step.
                    if (!cb.hasHit() || cb.m_collisionObject == t.get()) continue;
                    // How far the ground pushes into the 0.65 m ray: a hit at fraction 0.8 gives
                    // 0.13 m, and a hit at the very end gives 0.
                    const float compression = 0.65f * (1 - cb.m_closestHitFraction);
                    const btVector3 rel = cb.m_hitPointWorld - tr.getOrigin();
                    // Positive while the contact point moves down toward the ground, so the
                    // damping term stiffens compression and softens rebound.
                    const float closing = -t->getVelocityInLocalPoint(rel).dot(up);
                    // The first term is one wheel's share of the weight, 12262.5 N, so at 0.15 m
                    // compression and no movement the 16 wheels just carry the tank. At 0.13 m the
                    // spring term takes off 1200 N. The clamp at zero keeps a fast rebound from
                    // pulling the tank down.
                    const float f = std::max(0.0f, 20000 * 9.81f / 16 + 60000 * (compression - 0.15f) + 8000 * closing);
                    // Torque over wheel radius gives the push: about 714 N on one side and 1000 N
                    // on the other, which makes the tank turn.
                    t->applyForce(up * f + fwd * ((side ? 250.0f : 350.0f) / 0.35f), rel);
                }
        }
        // Zero substeps makes Bullet advance by exactly the given time in a single step, without
        // accumulating or interpolating.
        world.stepSimulation(kStep, 0, kStep);
    }
};

void BM_EngineBattleStep(benchmark::State& state) {
    EngineBattle b;
    int n = 0;
    for (auto _ : state) {
        b.step();
        // 250 steps are 5 s, or 400 m of shell flight. Together with the 80 m flown during
        // settling, the first round ends near z = 500, still over the 512 m map.
        if (++n % 250 == 0) {
            state.PauseTiming();
            b.reset();
            state.ResumeTiming();
        }
    }
    // Read from the last step only, out of 320 wheels; it is a check that the tanks were really
    // driving on the ground.
    int grounded = 0;
    for (auto& ws : b.wheels)
        for (auto* w : ws) grounded += w->is_grounded;
    state.counters["grounded_wheels"] = grounded;
}
BENCHMARK(BM_EngineBattleStep)->Unit(benchmark::kMicrosecond);

void BM_BareBulletBattleStep(benchmark::State& state) {
    BareBattle b;
    int n = 0;
    for (auto _ : state) {
        b.step();
        if (++n % 250 == 0) {
            state.PauseTiming();
            b.reset();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BareBulletBattleStep)->Unit(benchmark::kMicrosecond);

struct Probe {
    zk::Vec3 origin, dir;
};
// The fixed seed gives both ray benchmarks the same list, so their hit counts can be compared. The
// y part lies between -1.5 and -0.5 before normalizing, so every ray points down and the vector is
// never zero.
std::vector<Probe> probes(int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(10, kSize - 10), u(-1, 1);
    std::vector<Probe> out;
    for (int i = 0; i < n; ++i) {
        const zk::Vec3 o{xz(rng), kRelief + 5, xz(rng)};
        // Mostly downward, some slanting toward the tanks' rows.
        out.push_back({o, zk::normalized(zk::Vec3(u(rng), -1.0f + 0.5f * u(rng), u(rng)))});
    }
    return out;
}

void BM_EngineRaycast10k(benchmark::State& state) {
    EngineBattle b;
    auto& world = b.engine.subsystem<zk::PhysicsWorld>();
    const auto ps = probes(10000);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        zk::RaycastHit hit;
        // 200 m is ample: even the flattest ray drops a third of its length, about 66 m, from a
        // start at 25 m.
        for (const Probe& p : ps) hits += world.raycast(p.origin, p.dir, &hit, 200.0f);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_EngineRaycast10k)->Unit(benchmark::kMillisecond);

void BM_BareBulletRaycast10k(benchmark::State& state) {
    BareBattle b;
    const auto ps = probes(10000);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Probe& p : ps) {
            const btVector3 from(p.origin.x, p.origin.y, p.origin.z);
            // Bullet takes end points, so the direction is stretched to the same 200 m reach the
            // engine call gets.
            const btVector3 to = from + btVector3(p.dir.x, p.dir.y, p.dir.z) * 200.0f;
            // The callback stores the closest hit so far, so each ray needs a new one.
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            b.world.rayTest(from, to, cb);
            hits += cb.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_BareBulletRaycast10k)->Unit(benchmark::kMillisecond);

void BM_EngineOverlapSphere10k(benchmark::State& state) {
    EngineBattle b;
    auto& world = b.engine.subsystem<zk::PhysicsWorld>();
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> jitter(-12, 12);
    std::vector<zk::Vec3> centres;
    for (int i = 0; i < 10000; ++i) {
        // Centres cycle through the tanks' settled positions, shifted by up to 12 m sideways and
        // 2.4 m vertically, so the queries fall on and around the tanks.
        const zk::Vec3 t = b.tanks[i % kTanks]->transform().position();
        centres.push_back(t + zk::Vec3(jitter(rng), jitter(rng) * 0.2f, jitter(rng)));
    }
    std::vector<zk::Collider*> out;
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const zk::Vec3& c : centres) found += world.overlap_sphere(c, 5.0f, out, 0xffffffffu);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_EngineOverlapSphere10k)->Unit(benchmark::kMillisecond);

} // namespace

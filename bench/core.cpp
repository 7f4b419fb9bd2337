// Frame cost of the object model: 10,000 objects with three every-frame behaviours,
// and spawning then destroying 1,000 template copies.

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

#include <benchmark/benchmark.h>

namespace {

// Times two workloads on a bare engine: ticking a large population of small behaviours, and
// copying a template tree and destroying the copies. The first benchmark attaches the three
// behaviours below to its objects, runs one untimed tick and then times further ticks. The second
// builds a parent with two children, switches it off and uses it purely as the source for spawn().
class Counter : public zk::Component {
public:
    float value = 0;
    void update() override { value += zk::time().delta_time; }
};
class Drifter : public zk::Component {
public:
    float speed = 1;
    void update() override {
        // With the default speed of 1 this test fails, so in these benchmarks the update costs a
        // call and a comparison and no transform is moved.
        if (speed > 100) transform().translate({0, 0, speed * zk::time().delta_time});
    }
};
class Watcher : public zk::Component {
public:
    int frames = 0;
    void update() override { ++frames; }
};

} // namespace

ZK_REFLECT(Counter, zk::Component) { t.field("value", &Counter::value); }
ZK_REFLECT(Drifter, zk::Component) { t.field("speed", &Drifter::speed); }
ZK_REFLECT(Watcher, zk::Component) { t.field("frames", &Watcher::frames); }

static void BM_FrameWith10kObjects(benchmark::State& state) {
    zk::Engine engine{zk::EngineConfig{}};
    for (int i = 0; i < 10000; ++i) {
        auto& go = engine.create_object("o" + std::to_string(i));
        go.add_component<Counter>();
        go.add_component<Drifter>();
        go.add_component<Watcher>();
    }
    engine.tick(1.0f / 120); // starts
    for (auto _ : state) engine.tick(1.0f / 120);
    state.counters["behaviours"] = 30000;
}
BENCHMARK(BM_FrameWith10kObjects)->Unit(benchmark::kMicrosecond);

static void BM_Spawn1000AndDestroy(benchmark::State& state) {
    zk::Engine engine{zk::EngineConfig{}};
    // A small template: a root and two children with a behaviour each.
    auto& tpl = engine.create_object("Template");
    tpl.add_component<Counter>();
    for (int c = 0; c < 2; ++c) {
        auto& child = engine.create_object("child");
        child.transform().set_parent(&tpl.transform());
        child.add_component<Drifter>();
    }
    tpl.set_active(false);
    std::vector<zk::GameObject*> spawned;
    // Room for all copies is taken up front and clear() keeps it, so vector growth stays out of
    // the timing.
    spawned.reserve(1000);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) spawned.push_back(&engine.spawn(tpl, {float(i), 0, 0}, zk::euler(0, 0, 0)));
        for (auto* go : spawned) engine.destroy(*go);
        // The pointers are dropped before the next iteration, which would otherwise destroy the
        // same objects a second time.
        spawned.clear();
        engine.tick(1.0f / 120);
    }
    state.counters["copies"] = 1000;
}
BENCHMARK(BM_Spawn1000AndDestroy)->Unit(benchmark::kMillisecond);

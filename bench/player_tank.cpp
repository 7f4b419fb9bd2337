// Cost of the player's drive: one frame of the player tank template (sixteen road
// wheels, their colliders, bones, rollers and track scroll) at full throttle while
// steering, on flat ground, through the engine; and the tracks controller's own share,
// one UpdateWheels call without the physics step.

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/joystick.hpp"
#include "game/battle/tank_tracks_controller.hpp"

#include <benchmark/benchmark.h>

namespace {

struct Drive {
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content"}};
    PlayerTracksController* tracks = nullptr;
    Drive() {
        auto& ground = engine.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<zk::BoxCollider>().size = {4000, 1, 4000};
        auto& stick = engine.create_object("Joystick").add_component<zk::Joystick>();
        zk::GameObject* tank = engine.spawn_template("PlayerTank");
        tank->transform().set_position({0, 1.2f, 0});
        tracks = tank->get_component<PlayerTracksController>();
        tracks->joystick = &stick;
        for (int i = 0; i < 90; ++i)
            engine.tick(1.0f / 60);
        stick.vertical = 1;
        stick.horizontal = 0.3f;
    }
};

void BM_PlayerTankFrame(benchmark::State& state) {
    Drive d;
    for (auto _ : state)
        d.engine.tick(1.0f / 60);
    state.counters["km/h"] = d.tracks->CurrentSpeed();
}
BENCHMARK(BM_PlayerTankFrame)->Unit(benchmark::kMicrosecond);

void BM_UpdateWheels(benchmark::State& state) {
    Drive d;
    for (auto _ : state)
        d.tracks->UpdateWheels(1, 0.3f);
}
BENCHMARK(BM_UpdateWheels)->Unit(benchmark::kMicrosecond);

} // namespace

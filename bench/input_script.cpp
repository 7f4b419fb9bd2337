// Cost of an input script holding a million events that are not due yet (the far end
// of a long recording, or a hostile file): a frame must cost only the events due in
// it, not a pass over every event still waiting. The script also presses and
// releases W once a second, so frames do apply events. "s_per_600_game_s" is the
// script's share of ten game minutes at 120 frames a second (72,000 frames).

#include "engine/core/engine.hpp"
#include "engine/sim/input_script.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kWaiting = 1000000;

std::string million_event_script() {
    std::string s = "{\"events\": [";
    for (int f = 1; f <= 72000; f += 120)
        s += "{\"frame\": " + std::to_string(f) + ", \"keys_down\": [\"W\"]}, {\"frame\": " +
             std::to_string(f + 60) + ", \"keys_up\": [\"W\"]},";
    for (int i = 0; i < kWaiting; ++i) {
        if (i) s += ',';
        // Half by frame, half by time, all beyond the run, in no particular order.
        const long long later = 1000000000000LL + (i * 7919LL) % kWaiting;
        s += i % 2 ? "{\"frame\": " + std::to_string(later) + ", \"keys_down\": [\"S\"]}"
                   : "{\"time\": " + std::to_string(later) + ".5, \"mouse_down\": [0]}";
    }
    return s + "]}";
}

const std::string& script_text() {
    static const std::string text = million_event_script();
    return text;
}

} // namespace

static void BM_FrameWithAMillionWaitingEvents(benchmark::State& state) {
    zk::Engine engine{zk::EngineConfig{}};
    auto parsed = zk::InputScript::parse(script_text(), "bench");
    if (!std::holds_alternative<zk::InputScript>(parsed)) {
        state.SkipWithError("the script did not parse");
        return;
    }
    auto& script = std::get<zk::InputScript>(parsed);
    unsigned long long frame = 1;
    for (auto _ : state) {
        auto errors = script.apply(engine, frame, static_cast<double>(frame - 1) / 120.0);
        benchmark::DoNotOptimize(errors);
        ++frame;
    }
    state.counters["waiting_events"] = kWaiting;
    state.counters["s_per_600_game_s"] = benchmark::Counter(
        1.0 / 72000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithAMillionWaitingEvents)->Unit(benchmark::kMicrosecond);

// Reading the script once, before the run (sorting the events into due order is part
// of it).
static void BM_ParseAMillionEventScript(benchmark::State& state) {
    for (auto _ : state) {
        auto parsed = zk::InputScript::parse(script_text(), "bench");
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParseAMillionEventScript)->Unit(benchmark::kMillisecond)->Iterations(2);

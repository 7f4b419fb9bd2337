// Start-up time: from starting the game to its first battle frame on the screen. The
// binary alone (`zolvek play` drawing one frame of the versus battle offscreen and
// saving it), and the same through the `./game play` script, which first checks the
// machine's packages and that the build is up to date. Three runs each; the median
// counts. The game aims at one second through the script, half a second for the binary.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/// Seconds one run of `command` takes, or a negative value when it fails.
double run_seconds(const std::string& command) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    return rc == 0 ? d.count() : -1;
}

void measure(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        std::vector<double> runs;
        for (int i = 0; i < 3; ++i) {
            const double s = run_seconds(command);
            if (s < 0) {
                state.SkipWithError(("failed: " + command).c_str());
                return;
            }
            runs.push_back(s);
        }
        std::sort(runs.begin(), runs.end());
        state.SetIterationTime(runs[1]);
        state.counters["fastest_s"] = runs[0];
        state.counters["slowest_s"] = runs[2];
    }
}

std::string first_frame_args() {
    const auto shot = std::filesystem::temp_directory_path() / "zolvek-startup-bench.png";
    return " play --scene zolvek_duikang --frames 1 --screenshot " + shot.string();
}

void BM_StartToFirstBattleFrameBinary(benchmark::State& state) {
    measure(state, "SDL_AUDIODRIVER=dummy " ZOLVEK_BINARY_DIR "/zolvek" + first_frame_args() +
                       " --content " ZOLVEK_SOURCE_DIR "/content >/dev/null 2>&1");
}

void BM_StartToFirstBattleFrameScript(benchmark::State& state) {
    // The script builds into ZOLVEK_BUILD_DIR: this build, so nothing is rebuilt.
    measure(state, "SDL_AUDIODRIVER=dummy ZOLVEK_BUILD_DIR=" ZOLVEK_BINARY_DIR " " ZOLVEK_SOURCE_DIR "/game" +
                       first_frame_args() + " >/dev/null 2>&1");
}

} // namespace

BENCHMARK(BM_StartToFirstBattleFrameBinary)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstBattleFrameScript)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

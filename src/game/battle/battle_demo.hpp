#pragma once
// The headless demo battle behind `zolvek play` without a display: the loaded battle
// runs with the player's tank on its autopilot, a progress line (game time, the counts
// of the battle's rules, score, money and the player's hit points) is written every few
// seconds of game time, and the run ends when a result scene loads, the game quits or
// the time is up.

#include <iosfwd>
#include <string>
#include <vector>

namespace zk {
class Engine;
}

struct BattleDemoOptions {
    /// Seconds of game time per frame.
    float frame_time = 1.0f / 30.0f;
    /// Longest run, seconds of game time (the team battle's clock is ten minutes).
    double seconds = 660;
    /// Seconds of game time between two progress lines.
    double report_every = 10;
};

struct BattleDemoResult {
    /// The scene that replaced the battle; empty when none did.
    std::string result_scene;
    /// Game time when the run ended.
    double time = 0;
    /// Every line written, progress and result.
    std::vector<std::string> lines;
    /// Whether the player's tank carried an autopilot to switch on.
    bool autopilot = false;
};

/// Runs the battle scene already loaded in `engine`; each line also goes to `out` when
/// it is given.
BattleDemoResult run_battle_demo(zk::Engine& engine, const BattleDemoOptions& options,
                                 std::ostream* out);

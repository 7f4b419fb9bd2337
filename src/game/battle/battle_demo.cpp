#include "game/battle/battle_demo.hpp"

#include "engine/core/engine.hpp"
#include "engine/sim/value_path.hpp"
#include "game/battle/tank_autopilot.hpp"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

/// A value of the running scene as text: "-" when the scene has no such value, "none"
/// when it names something destroyed.
std::string shown(zk::Engine& engine, const std::string& path) {
    const zk::ValueResult v = zk::read_value(engine, path);
    const auto* j = std::get_if<nlohmann::json>(&v);
    if (!j) return "-";
    if (j->is_null()) return "none";
    return j->dump();
}

std::string progress(zk::Engine& engine) {
    char t[32];
    std::snprintf(t, sizeof t, "%6.1f", engine.time.time);
    // The counts of the battle's own rules: the sides of a team battle, the clock of a
    // defeat countdown; the score is what an annihilation target is met by.
    std::string line = std::string("t=") + t + "s";
    for (const char* rule : {"TeamBattle.blue", "TeamBattle.red", "timeleft.timeLeft"}) {
        const std::string v = shown(engine, rule);
        if (v != "-") line += std::string(" ") + (std::strchr(rule, '.') + 1) + "=" + v;
    }
    return line + " score=" + shown(engine, "TankGame.PlayerScore") +
           " money=" + shown(engine, "TankGame.Money") +
           " player_hp=" + shown(engine, "TankController.TargetTank.HP");
}

} // namespace

BattleDemoResult run_battle_demo(zk::Engine& engine, const BattleDemoOptions& o,
                                 std::ostream* out) {
    BattleDemoResult r;
    auto say = [&](const std::string& line) {
        r.lines.push_back(line);
        if (out) *out << line << "\n" << std::flush;
    };
    r.autopilot = engage_autopilot(engine) != nullptr;
    // Taken before the first tick, because a change of scene name is how the loop notices that the
    // battle is over.
    const std::string battle = engine.scene_name();
    double next_report = o.report_every;
    while (engine.time.time < o.seconds && !engine.quit_requested()) {
        engine.tick(o.frame_time);
        if (engine.scene_name() != battle) {
            r.result_scene = engine.scene_name();
            char t[32];
            std::snprintf(t, sizeof t, "%6.1f", engine.time.time);
            say(std::string("t=") + t + "s result scene '" + r.result_scene + "'");
            break;
        }
        // At most one line is written per tick. The interval is added to the due time, not to the
        // clock, so frame lengths do not make the reports drift.
        if (engine.time.time >= next_report) {
            say(progress(engine));
            next_report += o.report_every;
        }
    }
    r.time = engine.time.time;
    return r;
}

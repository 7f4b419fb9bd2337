// The input-script verb "autopilot": {"frame": 1, "autopilot": true} switches on the
// autopilot the player's tank carries, so a windowed or offscreen run (`play --script`,
// `play --screenshot`) can watch the player's tank fight as the headless demo does.

#include "engine/sim/input_script.hpp"
#include "game/battle/tank_autopilot.hpp"

namespace {

std::string autopilot(zk::Engine& engine, const nlohmann::json& v) {
    if (!v.is_boolean()) return "autopilot: expected true";
    if (!v.get<bool>()) return {};
    return engage_autopilot(engine) ? std::string() : "autopilot: the player's tank carries no autopilot";
}

[[maybe_unused]] const bool registered = zk::register_script_action("autopilot", autopilot);

} // namespace

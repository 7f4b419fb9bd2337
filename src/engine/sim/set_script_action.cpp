// The input-script verb "set": {"frame": 30, "set": {"TankGame.Money": 1200,
// "PlayerTank/Tank.HP": 100}} writes values by path (as the harness's --set does) in
// that frame, before the frame's updates, so a script can stage a situation part-way
// through a run: after the scene's own start-up has reset what it resets.

#include "engine/sim/input_script.hpp"
#include "engine/sim/value_path.hpp"

namespace {

std::string set_values(zk::Engine& engine, const nlohmann::json& v) {
    if (!v.is_object() || v.empty()) return "set: expected an object of path: value";
    for (const auto& [path, value] : v.items()) {
        std::string error = zk::write_value(engine, path, value);
        if (!error.empty()) return "set " + path + ": " + error;
    }
    return {};
}

[[maybe_unused]] const bool registered = zk::register_script_action("set", set_values);

} // namespace

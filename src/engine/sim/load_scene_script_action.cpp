// The input-script verb "load_scene": {"frame": 6, "load_scene": "zolvek_totals"}
// requests a scene by name (loaded at the end of that frame), so one harness run can play
// a story across scenes: a battle, the screens that read its counters, the next battle.

#include "engine/sim/input_script.hpp"

namespace {

std::string load_scene(zk::Engine& engine, const nlohmann::json& v) {
    if (!v.is_string()) return "load_scene: expected a scene name";
    const std::string name = v.get<std::string>();
    return engine.load_scene(name) ? std::string() : "load_scene: no scene '" + name + "'";
}

[[maybe_unused]] const bool registered = zk::register_script_action("load_scene", load_scene);

} // namespace

#pragma once
// Values named by path, as the harness and tests name them:
//   "Player/Turret/Transform.eulerAngles"  object by path, then a built-in value
//   "Ground/Spinner.speed"                 object, component type, field
//   "Spinner.speed"                        the first Spinner in the scene
//   "TankGame.Money"                       a run-wide static value
//   "TankController.TargetTank.HP"         references are followed; a destroyed one reads null
//   "Profile.Money"                        an integer in the profile store (absent reads 0)

#include "engine/core/engine.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <variant>

namespace zk {

/// The value, or an error text.
using ValueResult = std::variant<nlohmann::json, std::string>;

ValueResult read_value(Engine& engine, const std::string& path);
/// Empty on success, else the error text.
std::string write_value(Engine& engine, const std::string& path, const nlohmann::json& value);
/// Any scene object by name or path, hidden ones included.
GameObject* find_any_object(Engine& engine, const std::string& name_or_path);

} // namespace zk

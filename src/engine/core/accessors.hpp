#pragma once
// Reading and writing an object's built-in values by name, the way content files
// and the harness name them: "GameObject.active", "Transform.position", ...

#include "engine/core/game_object.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zk {

/// Value of GameObject.{name, tag, layer, active, activeInHierarchy} or
/// Transform.{position, rotation, eulerAngles, localPosition, localRotation,
/// localEulerAngles, localScale, lossyScale, forward, right, up, childCount}.
/// Rotations read as Euler angles. nullopt when `owner.field` names nothing.
std::optional<nlohmann::json> get_builtin(const GameObject& go, const std::string& owner,
                                          const std::string& field);
/// Sets one of the values above; returns an error text, empty on success.
std::string set_builtin(GameObject& go, const std::string& owner, const std::string& field,
                        const nlohmann::json& value);
/// Whether `owner` is "GameObject" or "Transform".
bool is_builtin_owner(const std::string& owner);

} // namespace zk

#pragma once

#include "engine/core/game_object.hpp"

#include <memory>
#include <vector>

namespace zk {

/// Copies an object tree: objects, transforms and components with their fields.
/// References inside the tree are pointed at the copies; references outside stay.
/// The copies are not in any scene. The copied root comes first in the list.
std::vector<std::unique_ptr<GameObject>> clone_tree(const GameObject& root);

} // namespace zk

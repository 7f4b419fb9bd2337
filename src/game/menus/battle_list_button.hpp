#pragma once
// A line of the main menu's battle list: a click loads its battle scene.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {
class Button;
}

class BattleListButton : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;
    /// The battle scene's name in the scene table.
    std::string scene;

    /// Attaches the click handler to `btn`.
    void start() override;
};

#pragma once
// A button that loads a scene by name: the links between the profile screens (totals,
// archive, lottery, garage) and back to the main menu.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {
class Button;
}

class SceneButton : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;
    /// The scene requested on a click.
    std::string scene;

    void start() override;
};

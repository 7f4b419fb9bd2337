#pragma once
// A button that shows (or hides) a panel of the same screen: the main menu's device
// report opens and closes with two of these.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Button;
class GameObject;
} // namespace zk

class PanelButton : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;
    zk::Ref<zk::GameObject> panel;
    /// The panel's visibility after a click.
    bool show = true;

    void start() override;
};

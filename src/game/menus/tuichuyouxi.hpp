#pragma once
// The main menu's quit button: a click quits the application.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Button;
}

class tuichuyouxi : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;

    /// Attaches the click handler to `btn`.
    void start() override;
};

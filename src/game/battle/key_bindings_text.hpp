#pragma once
// Shows the desktop key bindings in the UI text on its object, in the game's language
// (the pause menu places one).

#include "engine/core/component.hpp"

class KeyBindingsText : public zk::Component {
  public:
    void start() override;
};

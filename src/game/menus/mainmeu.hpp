#pragma once
// The legacy two-mode menu, drawn in the immediate-mode pass: the logo above two
// buttons, "经典" (Classic) and "侵袭" (Invasion).

#include "engine/core/component.hpp"
#include "engine/ui/gui.hpp"

#include <string>

class Mainmeu : public zk::Component {
  public:
    /// The skin the pass uses (when `useSkin`).
    zk::GuiSkin skin;
    bool useSkin = false;
    /// The logo texture.
    std::string Logo;

    void on_gui() override;
};

#pragma once
// The head-shot tip on a trigger volume at a target's head: while something is inside,
// the drawing pass shows "爆头！" across the middle of the screen.

#include "engine/core/component.hpp"
#include "engine/ui/gui.hpp"

class baotou : public zk::Component {
  public:
    /// Not read.
    zk::GuiSkin skin;
    bool isShowTip = false;

    void start() override;
    void on_trigger_enter(zk::Collider& other) override;
    void on_trigger_exit(zk::Collider& other) override;
    void on_gui() override;
};

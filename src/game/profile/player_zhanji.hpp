#pragma once
// The record button: each click shows or hides the record panel (the first click shows it).

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Button;
}

class PlayerZhanji : public zk::Component {
  public:
    /// The record panel.
    zk::Ref<zk::GameObject> mode;
    /// Whether the panel is shown; true when created, false once started.
    bool kaiguan = true;
    /// The button that toggles the panel.
    zk::Ref<zk::Button> musicBtn;

    void start() override;
    /// Inverts `kaiguan`; the panel is visible exactly when it is then true.
    void OnClick();
};

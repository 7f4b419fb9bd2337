#pragma once
// The result screens' two buttons: back into a battle, or quit the game. Their click
// handlers are attached when the component starts.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {
class Button;
}

class ResultMenu : public zk::Component {
  public:
    /// Requests `BattleScene`.
    zk::Ref<zk::Button> BattleButton;
    /// Quits the application.
    zk::Ref<zk::Button> QuitButton;
    /// The battle a new round is played in.
    std::string BattleScene = "zolvek_duikang";

    void start() override;

    /// Requests `BattleScene` (loaded at the end of the frame).
    void ReturnToBattle();
    /// The device's application quit: the game stops after this frame.
    void Quit();
};

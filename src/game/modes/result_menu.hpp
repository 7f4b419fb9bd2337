#pragma once
// The result screens' buttons: back into the battle just played, to the main menu, or
// quit the game. Their click handlers are attached when the component starts.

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
    /// Requests the main menu "zolvek_menu".
    zk::Ref<zk::Button> MenuButton;
    /// Quits the application.
    zk::Ref<zk::Button> QuitButton;
    /// The battle a new round is played in; empty for the battle last started
    /// (TankGame.BattleScene), or the versus battle when none was.
    std::string BattleScene;

    void start() override;

    /// Requests the battle (loaded at the end of the frame).
    void ReturnToBattle();
    /// Requests the main menu.
    void BackToMenu();
    /// The device's application quit: the game stops after this frame.
    void Quit();
};

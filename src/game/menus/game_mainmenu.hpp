#pragma once
// The pause menu's handlers, bound to the game menu's buttons in the battle scenes:
// continue (resume, or restart when the player's tank is gone), back to the main menu,
// replay, quit.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {
class Button;
}

class GameMainmenu : public zk::Component {
  public:
    /// Undoes a pause left over from an earlier scene and frees the mouse cursor.
    void start() override;

    /// Requests the main menu.
    void BackToMainmenu();
    /// Requests the battle scene "Battlefield".
    void Play();
    /// Hides the pause menu when the player still has a tank, else restarts the current
    /// scene; either way time runs again.
    void Continue();
    /// Time runs again, then the main menu is requested.
    void GameOver();
    /// Time runs again and the current battle starts over (the pause menu's restart).
    void Restart();
    /// Quits the application.
    void ExitGame();
    /// Does nothing.
    void GetProject() {}
};

/// A pause-menu button of the battle HUD template: a click calls `action` ("Continue",
/// "Restart", "BackToMainmenu", "ExitGame", ...) on the scene's GameMainmenu, which the
/// template cannot name by path.
class GameMenuButton : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;
    std::string action;

    void start() override;
    /// Calls the action; false (logged) when there is no GameMainmenu or no such action.
    bool Press();
};

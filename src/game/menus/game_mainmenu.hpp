#pragma once
// The pause menu's handlers, bound to the game menu's buttons in the battle scenes:
// continue (resume, or restart when the player's tank is gone), back to the main menu,
// replay, quit.

#include "engine/core/component.hpp"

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
    /// Quits the application.
    void ExitGame();
    /// Does nothing.
    void GetProject() {}
};

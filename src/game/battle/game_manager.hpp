#pragma once
// The battle manager: registers itself in TankGame, finds the player controller and the
// HUD, zeroes the battle counters, caps the frame rate, runs the optional countdown that
// ends the battle, pauses, shows the game menu while the player has no tank, and handles
// the keys that hide (U) and show (I, Escape) the on-screen interface.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/routine.hpp"

#include <cstdint>

class TankController;
class TankHUD;

class GameManager : public zk::Component {
  public:
    /// Object whose UI text shows the countdown; without it the battle never ends on time.
    zk::Ref<zk::GameObject> textField;
    /// The on-screen battle interface the U key hides.
    zk::Ref<zk::GameObject> UI;
    /// The map display the U key hides.
    zk::Ref<zk::GameObject> map;
    /// Countdown value, whole seconds.
    int32_t timeLeft = 10;
    zk::Ref<::TankController> TankControl;
    zk::Ref<TankHUD> HUD;

    void start() override;
    void late_update() override;

    /// Stops time, frees the cursor and shows the game menu.
    void Pause();
    /// Loads the scene "GameOver".
    void GameOver();
    /// Zeroes TankGame.PlayerScore and TankGame.Money.
    void NewGame();
    /// The countdown: shows timeLeft once a second of game time, then GameOver().
    zk::Routine Count();
};

#pragma once
// The battle HUD: the player tank's hit points, the current gun's rounds or reload
// progress, the score and the money, and the game menu panel that a pause shows.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

#include <string>

namespace zk {
class Text;
}
class TankController;

class TankHUD : public zk::Component {
  public:
    /// The player controller, found at start.
    zk::Ref<::TankController> TankController;
    zk::Ref<zk::Text> HPText, AmmoText, ScoreText, MoneyText;
    /// The game menu panel.
    zk::Ref<zk::GameObject> GameMenu;

    void start() override;
    void update() override;

    /// Shows (true) or hides (false) the game menu; nothing without one.
    void ShowMenu(bool active);
};

/// The ammunition read-out: "62%" while 0.374 of a reload remains (whole percent,
/// rounded down), else the rounds in the magazine.
std::string ammo_text(bool reloading, float reloading_process, int ammo);

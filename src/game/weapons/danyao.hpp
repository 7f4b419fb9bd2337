#pragma once
// The reload countdown after each shot of the player's gun: armed by the fire button
// while a reserve shell is left, it counts the launcher's reload time down in a text
// ("1.5S") and a fill that stays full for the first half and then empties, and shows
// the end word when the reload is over.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

namespace zk {
class Image;
class Text;
} // namespace zk
class LocalizationManager;
class TankController;
class WeaponLauncher;

class danyao : public zk::Component {
  public:
    /// The main gun's launcher.
    zk::Ref<::WeaponLauncher> WeaponLauncher;
    /// The player controls, found when it starts.
    zk::Ref<::TankController> TankController;
    /// The countdown runs only while this object is shown.
    zk::Ref<zk::GameObject> danyao1;
    /// Duration counted down; the launcher's ReloadTime once started.
    float cdTime = 2;
    /// Remaining time, then the end word.
    zk::Ref<zk::Text> timerText;
    bool isStartTimer = false;
    /// Time counted so far.
    float time = 0;
    /// Countdown fill: the image of the child named "mask" unless the scene sets one.
    zk::Ref<zk::Image> filledImage;
    const LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;

  private:
    /// The gun the countdown follows: the set launcher, else the player's current one.
    ::WeaponLauncher* gun() const;
    ::WeaponLauncher* current_launcher() const;
};

#pragma once
// The shell-kind switch of the battle screen: a button toggles between armour-piercing
// and high-explosive, and whenever the main gun is idle the chosen kind's projectile
// template goes into its launcher and the kind's image is shown. A kind chosen during a
// reload therefore takes effect when the reload ends. It also shows the notice that the
// reserve of shells is empty.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

namespace zk {
class Button;
class Text;
} // namespace zk
class LocalizationManager;
class WeaponController;
class WeaponLauncher;

class changeGun : public zk::Component {
  public:
    /// The reserve-empty notice.
    zk::Ref<zk::GameObject> Text;
    /// The shell-kind button.
    zk::Ref<zk::Button> change;
    /// Name of the chosen kind.
    zk::Ref<zk::Text> danyaoText;
    /// Chosen kind: false armour-piercing, true high-explosive.
    bool kaiguan = false;
    zk::Ref<::WeaponLauncher> WeaponLauncher;
    zk::Ref<::WeaponController> WeaponController;
    zk::Ref<zk::GameObject> APimage, HEimage;
    /// Projectile templates of the two kinds.
    zk::Ref<zk::GameObject> AP, HE;
    /// While it is shown, the chosen kind is not applied.
    zk::Ref<zk::GameObject> jipao;
    const LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;

    /// The button's handler: toggles the kind and renames the label.
    void OnClick();

  private:
    void name_kind();
};

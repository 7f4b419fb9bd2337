#pragma once
// A tank's guns: collects the launchers under it, keeps which one is current, shows
// the ammunition and aiming widgets of the current one and fires it.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

#include <string>
#include <vector>

class WeaponLauncher;

class WeaponController : public zk::Component {
  public:
    /// The launcher whose reserve (`danyaoshu`) gates LaunchWeapon(); set in the scene.
    zk::Ref<::WeaponLauncher> WeaponLauncher;
    zk::Ref<zk::GameObject> player;
    std::vector<std::string> TargetTag{"Enemy"};
    /// Launchers under the controller in hierarchy order, gathered at wake-up.
    std::vector<zk::Ref<::WeaponLauncher>> WeaponLists;
    int CurrentWeapon = 0;
    bool ShowCrosshair = true;
    zk::Ref<zk::GameObject> danyaotext, danyao1, danyao1mask, danyao2, miaozhun, miaozhun2, suoquan;

    void awake() override;
    void start() override;
    void update() override;

    /// Fires the current launcher, only while the gating launcher holds a reserve of at least 1.
    void LaunchWeapon();
    /// Makes `index` current and fires it without the reserve test.
    void LaunchWeapon(int index);
    /// Next launcher (cyclic), and the widgets of the new current one.
    void SwitchWeapon();
    /// The current launcher, or null when the index is out of range or the slot is empty.
    ::WeaponLauncher* GetCurrentWeapon() const;
    /// Enables or disables every renderer under `weapon`.
    void HideWeapon(zk::GameObject& weapon, bool show);
};

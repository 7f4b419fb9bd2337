#pragma once
// The aim ring: while the player's tank moves the ring is wide and the gun scatters
// (Spread 5); once the tank has stood still for suoquantime the fire control has
// "computed" the shot, the ring narrows and the gun fires without scatter.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class PlayerTracksController;
class TankController;
class WeaponLauncher;

class suoquan : public zk::Component {
  public:
    /// Found by type when it starts.
    zk::Ref<::TankController> TankController;
    zk::Ref<::PlayerTracksController> PlayerTracksController;
    zk::Ref<::WeaponLauncher> WeaponLauncher;
    /// Shown while the fire control is computing (the tank moves).
    zk::Ref<zk::GameObject> huokongjisuan;
    /// Shown once the computation is done.
    zk::Ref<zk::GameObject> jisuanwanbi;
    /// The ring's node (scaled) and the ring widget (shown in aim mode).
    zk::Ref<zk::GameObject> quan, quanUI;
    /// Seconds of standing still before the spread falls to 0.
    float suoquantime = 0;
    float time = 0;
    bool isStartTimer = false;

    void start() override;
    void update() override;
};

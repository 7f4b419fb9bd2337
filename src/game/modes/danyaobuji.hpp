#pragma once
// Resupply points: near one, holding the resupply button buys a full load with the
// battle's money (TankGame.Money) after a short delay. `danyaobuji` refills the shells
// in reserve of the player's gun, `xiulibuji` the kit count of the repair box. The
// price is taken once per resupply, however long the button (or its key) is held; leaving the
// point's reach does not cancel a resupply under way.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

#include <string>

namespace zk {
class Text;
}
class WeaponLauncher;
class xiulixiang;

/// What both kinds of point share; each kind says its price, its shortage text and
/// what it refills.
class ResupplyPoint : public zk::Component {
  public:
    /// Prompt picture shown while the tank is in reach.
    zk::Ref<zk::GameObject> tupian;
    /// Shows the refilled count.
    zk::Ref<zk::Text> danyao;
    /// The count after a resupply (a full load).
    float danyaoshu2 = 0;
    /// The player's tank; nothing happens without it.
    zk::Ref<zk::Transform> player;
    /// The resupply point.
    zk::Ref<zk::Transform> target;
    /// Reach of the point, world units (a tank exactly at it is in reach).
    float julixianshi = 2.0f;
    /// Seconds a resupply takes.
    float bujitime = 2.0f;
    /// Seconds into the running resupply.
    float time = 0;
    /// Prompt text.
    zk::Ref<zk::Text> bujiwenzi;
    /// A resupply is under way.
    bool isStartTimer = false;

    void update() override;

  protected:
    virtual int price() const = 0;
    /// The prompt when money is short (the two kinds write the comma differently).
    virtual const char* short_text() const = 0;
    virtual void refill(float count) = 0;
};

class danyaobuji : public ResupplyPoint {
  public:
    /// Price of one resupply.
    int huafei = 500;
    /// The player's gun, whose shells in reserve (`danyaoshu`) are refilled.
    zk::Ref<::WeaponLauncher> WeaponLauncher;

  protected:
    int price() const override { return huafei; }
    const char* short_text() const override { return "金钱不足,需花费"; }
    void refill(float count) override;
};

class xiulibuji : public ResupplyPoint {
  public:
    /// Price of one resupply.
    int huafei2 = 1000;
    /// The repair box whose kit count `geshu` is refilled.
    zk::Ref<::xiulixiang> xiulixiang;

  protected:
    int price() const override { return huafei2; }
    const char* short_text() const override { return "金钱不足，需花费"; }
    void refill(float count) override;
};

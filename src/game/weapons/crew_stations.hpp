#pragma once
// The three crew stations of the player's tank: loader (zhuangtian), driver (jiashi)
// and gunner (paoshou). Each sits on a trigger volume inside the tank; anything that
// enters the volume injures the crew member, and once the injury reaches `filled` the
// crew member is unconscious for `hunmiTime` seconds, during which one quantity of the
// tank is held at `hunmiSpeed`. Recovery sets it to `jiashiSpeed` (not to the value it
// had before) and clears the injury. A station's panel shows a portrait, a state text,
// an injury bar, an effect text and an alert.
//
// The three differ only in the quantity they hold, their effect text and one extra
// rule, which CrewStation leaves to them.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

namespace zk {
class Image;
class Rigidbody;
class Text;
} // namespace zk
class LocalizationManager;
class TankController;
class WeaponLauncher;

class CrewStation : public zk::Component {
  public:
    /// Alert shown while the crew member is unconscious.
    zk::Ref<zk::GameObject> yuyin;
    /// Injury accumulated; it never heals by itself, only recovery clears it.
    float fill = 0;
    /// Injury at which the crew member falls unconscious.
    float filled = 0;
    /// The crew member's hit points: one hit injures by shoushangHP / chengyuanHP.
    float chengyuanHP = 0;
    /// Injury points of one hit.
    float shoushangHP = 0;
    /// Injury bar (its fill shows `fill`).
    zk::Ref<zk::Image> fillimage;
    /// Effect text while unconscious, empty otherwise.
    zk::Ref<zk::Text> shoushang;
    /// The station's quantity while the crew member is fit.
    float jiashiSpeed = 2;
    /// The station's quantity while the crew member is unconscious.
    float hunmiSpeed = 2;
    /// Length of the unconscious period, seconds.
    float hunmiTime = 2;
    /// The player controls, found when the station starts.
    zk::Ref<::TankController> TankController;
    /// Crew portrait, hidden while unconscious.
    zk::Ref<zk::GameObject> jiashitupian;
    /// Crew state text.
    zk::Ref<zk::Text> jiashiyuantext;
    /// The unconscious period is running.
    bool isStartTimer = false;
    /// Time spent unconscious so far, seconds.
    float time = 0;
    /// The run's language manager, taken again every frame.
    const LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;
    /// Any collider entering the station's volume injures, also while unconscious.
    void on_trigger_enter(zk::Collider& other) override;

  protected:
    /// Sets the quantity this station affects.
    virtual void apply(float value) = 0;
    /// The effect text in Chinese and English.
    virtual const char* effect_chinese() const = 0;
    virtual const char* effect_english() const = 0;
    /// Whether the period may end now that its time is up.
    virtual bool may_recover() const { return true; }
    /// The station's own step at recovery.
    virtual void recovered() {}

  private:
    void show_fill();
    void unconscious_frame();
    void recover();
};

/// Loader: holds the main gun's reload time; recovers only when the launcher has a
/// reload-end sound.
class zhuangtian : public CrewStation {
  public:
    /// The main gun's launcher.
    zk::Ref<::WeaponLauncher> WeaponLauncher;

  protected:
    void apply(float value) override;
    const char* effect_chinese() const override { return "装填变慢"; }
    const char* effect_english() const override { return "Slow Reload"; }
    bool may_recover() const override;
};

/// Driver: holds the drag of the tank's physics body; after the first recovery the
/// crew member keeps 1 hit point, so every later hit injures by the full shoushangHP.
class jiashi : public CrewStation {
  public:
    /// The tank's physics body.
    zk::Ref<zk::Rigidbody> tank;

  protected:
    void apply(float value) override;
    const char* effect_chinese() const override { return "速度变慢"; }
    const char* effect_english() const override { return "Speed Slow"; }
    void recovered() override { chengyuanHP = 1; }
};

/// Gunner: holds the turret speed of the player's tank (TankController.TargetTank).
class paoshou : public CrewStation {
  protected:
    void apply(float value) override;
    const char* effect_chinese() const override { return "炮塔变慢"; }
    const char* effect_english() const override { return "Turret Slow"; }
};

#pragma once
// The repair box on the player's tank: repair kits, the repair button and the timed
// repair cycle. A click on the armed button requests a repair; while the tank's hit
// points are at or below `shousunHP` and a kit is left, the request starts a cycle of
// `cdTime` seconds: the kit is spent, the hull is held by the repair drags, and inside
// the completion window [`fixtime`, `time2`] the hit points become `xiuliHP`. A request
// made while the conditions do not hold waits and starts the repair as soon as they do.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

namespace zk {
class AudioSource;
class Button;
class Image;
class Rigidbody;
class Text;
} // namespace zk
class LocalizationManager;
class TankController;

class xiulixiang : public zk::Component {
  public:
    /// The repair button; armed once the first time a repair becomes possible.
    zk::Ref<zk::Button> Fix;
    /// On the desktop the key R (the pad's left shoulder) clicks the armed button, also
    /// with the interface hidden; not while the battle is paused.
    static constexpr const char* kKey = "R";
    /// A repair has been requested and not yet finished.
    bool fixbool = false;
    /// Repair kits left.
    float geshu = 0;
    /// Shows `geshu`.
    zk::Ref<zk::Text> geshuText;
    /// The player's controller (found when the box starts); its TargetTank is repaired.
    zk::Ref<::TankController> TankController;
    /// Angular drag while repairing and after it.
    float turndrag = 0;
    float fixturndrag = 0;
    /// Linear drag after repairing and while repairing.
    float xiuliwanchengdrag = 0;
    float drag = 0;
    /// The tank's physics body (the box's own object).
    zk::Ref<zk::Rigidbody> tank;
    /// Repair effect shown during a repair.
    zk::Ref<zk::GameObject> xiuli;
    /// Played when a repair starts.
    zk::Ref<zk::AudioSource> xiuliyinxiao;
    /// Played when a repair ends.
    zk::Ref<zk::AudioSource> xiufuyuyin;
    /// Hit points at or below which a repair is allowed.
    float shousunHP = 2.0f;
    /// Hit points after a repair.
    int xiuliHP = 3000;
    /// Remaining time of the cycle.
    zk::Ref<zk::Text> timetext;
    /// Text on the repair progress.
    zk::Ref<zk::Text> Fixtext;
    /// Length of one cycle, cooldown included, seconds.
    float cdTime = 2.0f;
    /// Start of the completion window, seconds into the cycle.
    float fixtime = 2.0f;
    /// Repair progress bar.
    zk::Ref<zk::Image> FixfilledImage;
    /// Status text of the box.
    zk::Ref<zk::Text> timerText;
    /// A repair cycle is running.
    bool isStartTimer = false;
    /// Seconds into the running cycle.
    float time = 0;
    /// End of the completion window, seconds into the cycle.
    float time2 = 2.0f;
    /// Cooldown bar.
    zk::Ref<zk::Image> filledImage;
    const LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;

  private:
    bool armed_ = false;
    // The completion window spans every frame from `fixtime` to `time2`; the end voice
    // starts once per repair instead of restarting in each of them.
    bool voiced_ = false;
};

#pragma once
// A capture point: the player's tank driving within its radius starts the capture, which
// then runs on even if the tank leaves; after `holdTime` seconds the enemy emblem is
// destroyed, the captured marker and the supplies appear, and the status text reads the
// success until `textTime`. The emblem's loss makes the point impossible to take twice.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

namespace zk {
class AudioSource;
class Text;
} // namespace zk
class LocalizationManager;

class judianzhanling : public zk::Component {
  public:
    /// Capture status text.
    zk::Ref<zk::Text> hold;
    /// Seconds after the capture began at which the status text is cleared.
    float textTime = 0;
    /// The player's tank.
    zk::Ref<zk::Transform> player;
    /// Centre of the capture point.
    zk::Ref<zk::Transform> judianpos;
    /// Supplies revealed on capture.
    zk::Ref<zk::GameObject> wuzi;
    /// Marker of a captured point, shown on capture.
    zk::Ref<zk::GameObject> holdedUI;
    /// Marker of an enemy-held point, hidden on capture.
    zk::Ref<zk::GameObject> enemyUI;
    /// Played on capture.
    zk::Ref<zk::AudioSource> holdedaudio;
    /// Played one second into the capture.
    zk::Ref<zk::AudioSource> holdingaudio;
    /// The enemy emblem at the point; destroyed on capture.
    zk::Ref<zk::GameObject> xiaohui1;
    /// Capture radius (a tank exactly at it counts as inside).
    float juli = 0;
    /// Seconds needed to capture.
    float holdTime = 0;
    bool isStartTimer = false;
    /// Seconds since the capture began.
    float time = 0;
    const LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;

  private:
    // The capture's effects repeat every frame until `textTime`, and the one-second mark
    // spans several frames; each sound starts once per capture instead of restarting
    // every frame (which would stutter).
    bool holding_played_ = false;
    bool held_played_ = false;
};

#pragma once
// A mission prompt on the object that marks a mission place: when the player's tank
// first comes within reach, the prompt and its sound show for `xianshitime` seconds;
// then the prompt is destroyed and the marker removes itself `renwulifetime` seconds
// later. A prompt shows once.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class renwutishi : public zk::Component {
  public:
    /// The player's tank.
    zk::Ref<zk::Transform> player;
    /// Delay before the marker object removes itself, seconds.
    float renwulifetime = 0;
    /// The prompt sound (shown while the prompt stands).
    zk::Ref<zk::GameObject> tishiyinxiao;
    /// Trigger radius around the marker (a tank exactly at it counts as inside).
    float julixianshi = 2.0f;
    /// Seconds the prompt stays.
    float xianshitime = 0;
    bool isStartTimer = false;
    float time = 0;
    /// The prompt.
    zk::Ref<zk::GameObject> renwu;

    void update() override;
};

#pragma once
// The hit-point bar over an enemy tank: it takes the tank at start (the first Tank among
// its root's children), remembers its starting HP as the full bar, and every frame
// fills the bar and shows the current HP.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/graphic.hpp"

class Tank;

class TankAIHPUi : public zk::Component {
  public:
    zk::Ref<::Tank> tankAI;
    /// Bar filled by HP / aihp.
    zk::Ref<zk::Image> AIhp;
    /// The tank's HP when the bar started.
    float aihp = 0;
    /// Current HP.
    zk::Ref<zk::Text> aihptext;
    /// "/" and the starting HP.
    zk::Ref<zk::Text> tankHP;

    void start() override;
    void update() override;
};

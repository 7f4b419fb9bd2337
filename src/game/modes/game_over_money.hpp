#pragma once
// A result-screen label: the money earned in the battle just ended (TankGame's counter,
// which outlives the battle scene) added to a configured base.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Text;
}

class GameOverMoney : public zk::Component {
  public:
    /// The money shown: the base set in content plus the battle's money.
    int overmoney = 0;
    /// Label for `overmoney`; the sum is made without it too.
    zk::Ref<zk::Text> MoneyText;

    /// Adds the battle's money once, when the label is created.
    void awake() override;
};

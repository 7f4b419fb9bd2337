#pragma once
// On the defeat result screen ("gameover_shibai"): when the screen starts it asks the
// advertising manager for an interstitial and counts the defeat for this run. The
// profile's battle archive adds the count to the stored defeats.

#include "engine/core/component.hpp"

class Fail : public zk::Component {
  public:
    /// Defeat screens shown in this run of the game; never reset.
    static int ShiBai;

    void start() override;
};

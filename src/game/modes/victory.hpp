#pragma once
// On the victory result screens ("Gameover", "GameOver"): when the screen starts it asks
// the advertising manager for an interstitial and counts the victory for this run. The
// profile's battle archive adds the count to the stored victories.

#include "engine/core/component.hpp"

class Victory : public zk::Component {
  public:
    /// Victory screens shown in this run of the game; never reset.
    static int shengli;

    void start() override;
};

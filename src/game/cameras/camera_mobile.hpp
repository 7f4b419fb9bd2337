#pragma once
// Phone resolution cap, applied once when a scene starts.

#include "engine/core/component.hpp"

/// Caps the resolution at 1280 x 720 (full screen) on screens wider than 1280 and
/// taller than 720 pixels.
class cameraMobile : public zk::Component {
  public:
    void start() override;
};

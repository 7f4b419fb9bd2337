#pragma once
// The logo splash: the logo shows for `TimeCotrl` seconds, then the screen stays empty
// for as long again, and the main menu is requested.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class GameObject;
}

class LogoStart : public zk::Component {
  public:
    /// The logo.
    zk::Ref<zk::GameObject> image1;
    /// Seconds the logo shows (and the empty screen after it).
    float TimeCotrl = 0;
    /// Seconds since the splash started.
    float time = 0;

    void update() override;
};

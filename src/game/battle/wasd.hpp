#pragma once
// Plays the forward-drive sound when W goes down and stops it once no key is held.

#include "engine/core/component.hpp"

namespace zk {
class AudioSource;
}

class wasd : public zk::Component {
  public:
    /// The forward-drive sound.
    zk::Ref<zk::AudioSource> qianjin;

    void update() override;
};

#pragma once
// The number keys 1, 2 and 3 of the main keyboard row each show one of three
// ammunition panels and hide the other two.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class danyaoqiehuan : public zk::Component {
  public:
    zk::Ref<zk::GameObject> danyao1, danyao2, danyao3;

    void update() override;
};

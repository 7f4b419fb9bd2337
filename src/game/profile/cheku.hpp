#pragma once
// The garage button: a click loads the garage scene "zolvek_garage" (the scene name
// "shamo" is the city map the map buttons open).

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Button;
}

class cheku : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;

    void start() override;
};

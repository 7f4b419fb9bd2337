#pragma once
// The battlefield button: a click shows the loading indicator and loads "Battlefield".

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Button;
}

class zhanji : public zk::Component {
  public:
    /// The loading indicator, shown on the click.
    zk::Ref<zk::GameObject> loadingParent;
    zk::Ref<zk::Button> btn;

    void start() override;
};

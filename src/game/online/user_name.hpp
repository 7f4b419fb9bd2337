#pragma once
// The remembered account name on a screen, with the log-out button that goes back
// to the login scene (the name and password stay until the next login replaces them).

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Text;
}

class userName : public zk::Component {
  public:
    zk::Ref<zk::Text> userNameText;
    void start() override;
    void LogoutButton();
};

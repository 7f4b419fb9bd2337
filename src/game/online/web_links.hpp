#pragma once
// The login screen's three link buttons: each opens its configured address through
// the engine's URL opener when its button is clicked.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {
class Button;
}

/// Shared by the three: registers the click on `btn` when it starts.
class LinkButton : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;
    /// The page opened (scene configuration).
    std::string url;
    void start() override;
    void Open();
};

/// A page on a web game portal.
class Web : public LinkButton {};
/// The invitation link of a community chat group.
class QQqun : public LinkButton {};
/// The invitation link of a second community chat group.
class guanwang : public LinkButton {};

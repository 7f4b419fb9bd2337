#pragma once
// Buttons that load a scene: the links between the menu screens (profile screens,
// settings, back to the main menu), the start button, the gallery and story buttons.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {
class Button;
class GameObject;
} // namespace zk

class SceneButton : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;
    /// The scene requested on a click.
    std::string scene;

    void start() override;
};

/// The main menu's start button: a click removes `obj` (the menu's front panel) and
/// requests the account screen.
class qidongyouxi : public zk::Component {
  public:
    zk::Ref<zk::GameObject> obj;
    zk::Ref<zk::Button> btn;

    void start() override;
};

/// Opens the menu gallery (its scene name is a setting of the button).
class MenuScene : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;
    std::string scene = "zolvek_gallery";

    void start() override;
};

/// Opens the story battle.
class NextScene : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;

    void start() override;
};

/// A marker kept across scene loads: the first one to start stays for the run, a later
/// one removes itself.
class gameleixingtext : public zk::Component {
  public:
    static zk::Ref<gameleixingtext> Instance;

    void start() override;
};

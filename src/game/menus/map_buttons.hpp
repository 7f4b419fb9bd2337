#pragma once
// The map-choice buttons: a click shows the loading overlay and requests the map's
// scene. A map the build does not contain is refused with a message naming it (the
// overlay stays hidden and the menu stays).

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Button;
class GameObject;
class Text;
} // namespace zk

class MapButton : public zk::Component {
  public:
    /// The loading overlay shown while the map loads.
    zk::Ref<zk::GameObject> loadingParent;
    zk::Ref<zk::Button> btn;
    /// Where a refusal is shown (optional).
    zk::Ref<zk::Text> tishiText;

    void start() override;
    void Click();
    /// The map's scene.
    virtual const char* MapScene() const = 0;
};

class buyudao : public MapButton {
  public:
    const char* MapScene() const override { return "buyudao"; }
};
class conglin : public MapButton {
  public:
    const char* MapScene() const override { return "Demo5"; }
};
class hangmu : public MapButton {
  public:
    const char* MapScene() const override { return "shamo"; }
};
class tank_city : public MapButton {
  public:
    const char* MapScene() const override { return "shamo"; }
};
class tank_nongchang : public MapButton {
  public:
    const char* MapScene() const override { return "Demo1"; }
};
class tank_oldtown : public MapButton {
  public:
    const char* MapScene() const override { return "AF_OldTown"; }
};
class bubing1 : public MapButton {
  public:
    const char* MapScene() const override { return "AF_FPS"; }
};

#pragma once
// The main menu's battle-entry button: on a capable device (MobileCtrl.MobilePeizhi) a
// click shows or hides the mode panel (the battle list); otherwise a refusal text shows
// for `xiaoshitime` seconds.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Button;
class GameObject;
class Text;
} // namespace zk
class LocalizationManager;

class StartBattle : public zk::Component {
  public:
    zk::Ref<zk::Text> tishiText;
    zk::Ref<zk::GameObject> mode;
    bool kaiguan = true;
    zk::Ref<zk::Button> musicBtn;
    bool timer = false;
    float time = 0;
    float xiaoshitime = 0;
    LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;
    void Click();
};

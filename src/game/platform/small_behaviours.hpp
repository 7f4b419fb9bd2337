#pragma once
// Small behaviours scenes attach to props and widgets: a keyboard walker kept inside a
// 100 x 100 square (charactercontroller), a button that hides and shows a panel
// (UIxianshi), a sound played when something enters a trigger (PZaudio), and an effect
// that switches itself on and off in a cycle (Particlexunhuan).

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {
class AudioSource;
class Button;
class GameObject;
} // namespace zk

class charactercontroller : public zk::Component {
  public:
    float itsVelocity = 30;
    void update() override;
};

class UIxianshi : public zk::Component {
  public:
    zk::Ref<zk::GameObject> UI;
    zk::Ref<zk::Button> UIButton;
    bool kaiguan = false;
    void start() override;
    /// The click: the panel takes the state `kaiguan` had, then `kaiguan` flips.
    void Click();
};

class PZaudio : public zk::Component {
  public:
    zk::Ref<zk::AudioSource> audioS;
    /// Clip name played once per entering collider.
    std::string zhuangjisheng;
    zk::Ref<zk::GameObject> gangti;
    void on_trigger_enter(zk::Collider&) override;
};

class Particlexunhuan : public zk::Component {
  public:
    zk::Ref<zk::GameObject> Particle;
    float cdTime = 0;
    bool StartTimer = false;
    float time = 0;
    void update() override;
};

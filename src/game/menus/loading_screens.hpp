#pragma once
// The timed loading screens before the three mode battles: a bar drains from full to
// empty over `jiazai` seconds, then the battle is requested and the banner advert
// (when there is one) is hidden.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Image;
}

class LoadingScreen : public zk::Component {
  public:
    /// Seconds the loading screen lasts.
    float jiazai = 0;
    /// The bar (a filled image).
    zk::Ref<zk::Image> mask;
    float time = 0;
    bool startTimer = false;

    void update() override;
    /// The battle this screen leads to.
    virtual const char* BattleScene() const = 0;

  private:
    bool requested_ = false;
};

class loadjuqing : public LoadingScreen {
  public:
    const char* BattleScene() const override { return "zolvek"; }
};
class loadduikang : public LoadingScreen {
  public:
    const char* BattleScene() const override { return "zolvek_duikang"; }
};
class loadduikang2 : public LoadingScreen {
  public:
    const char* BattleScene() const override { return "AF_shamo"; }
};

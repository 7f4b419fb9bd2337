#pragma once
// HUD indicators that turn an image with the tank: paota_xuanzhuan with the turret
// (its yaw relative to the hull), tank_xuanzhuan with the hull (its world heading).

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"

namespace zk {
class Image;
class RectTransform;
} // namespace zk
class Tank;
class TankCamera;

/// Shared fields of both indicators.
class TankIndicator : public zk::Component {
  public:
    zk::Ref<TankCamera> maincamera;
    /// The tank whose turret or hull is shown.
    zk::Ref<Tank> rotationx;
    /// The image that turns.
    zk::Ref<zk::Image> tankrotation;
    zk::Ref<zk::RectTransform> rectTransform;
    zk::Vec3 pos{0};

  protected:
    /// Turns the image by -yaw about the screen axis.
    void show_yaw(float yaw);
};

class paota_xuanzhuan : public TankIndicator {
  public:
    void update() override;
};

class tank_xuanzhuan : public TankIndicator {
  public:
    void update() override;
};

#pragma once
// Keeps a floating hit-point bar (a world-space canvas over an enemy tank) off the HUD's
// reticle: after the camera has moved, when the bar's drawn rectangle on screen would
// cross the reticle's rectangle, the bar is lifted along the view's up direction until
// its lower edge clears the reticle's upper edge by `Margin` pixels; otherwise it rests
// at the place the template gave it. The reticles (the follow view's aim ring, the
// gunner's sight) are found by their paths in the scene; the ones shown count.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"
#include "engine/ui/draw_list.hpp"
#include "engine/ui/rect_transform.hpp"

#include <string>
#include <vector>

class ReticleClearance : public zk::Component {
  public:
    /// Paths of the reticle widgets (rectangles on the screen-space HUD).
    std::vector<std::string> Reticles{"Canvas/UI/AimRing", "Canvas/SightReticle"};
    /// Free pixels kept between the reticle's upper edge and the bar.
    float Margin = 6;
    /// How far the bar is lifted now (world units along the view's up).
    float lifted = 0;

    void start() override;
    void late_update() override;

    /// The bar's drawn rectangle on screen, pixels from the bottom left (every visible
    /// widget under the bar); empty when nothing is drawn.
    zk::Rect DrawnRect() const;
    /// The rectangle on screen, pixels from the bottom left, of every reticle shown;
    /// empty when none is.
    zk::Rect ReticleRect() const;

  private:
    std::vector<zk::Ref<zk::RectTransform>> reticles_;
    zk::Vec3 rest_{0};
};

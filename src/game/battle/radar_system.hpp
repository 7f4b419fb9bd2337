#pragma once
// The radar: a square on the screen centred on the player's tank, with a marker for
// every tagged object within range, a background and a compass, drawn in the
// immediate-mode pass.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"
#include "engine/ui/rect_transform.hpp"

#include <cstdint>
#include <string>
#include <vector>

enum class Alignment : int32_t {
    None = 0,
    LeftTop = 1,
    RightTop = 2,
    LeftBot = 3,
    RightBot = 4,
    MiddleTop = 5,
    MiddleBot = 6
};

class RadarSystem : public zk::Component {
  public:
    /// Top-left corner of the radar square on screen, pixels (computed every frame).
    zk::Vec2 inposition{0};
    /// Side of the square, pixels.
    float Size = 400;
    /// World radius shown.
    float Distance = 100;
    float Alpha = 0.5f;
    /// Marker image per entry of EnemyTag.
    std::vector<std::string> Navtexture;
    std::vector<std::string> EnemyTag;
    std::string NavCompass;
    std::string NavBG;
    zk::Vec2 PositionOffset{0, 0};
    /// World units per radar pixel.
    float Scale = 1;
    Alignment PositionAlignment = Alignment::None;
    bool MapRotation = false;
    /// Centre of the radar: the player's tank.
    zk::Ref<zk::GameObject> Player;
    bool Show = true;
    /// When set (an addition for desktop window sizes): a HUD widget the radar square
    /// fills, its width less a small margin, at the widget's top. It follows the HUD's
    /// anchors and scale instead of `PositionAlignment` and `Size`.
    zk::Ref<zk::RectTransform> Frame;
    /// Screen pixels per HUD unit of `Frame` (computed every frame; 1 without a frame).
    /// On a large screen the HUD grows, and the radar grows with it: `Scale` and the
    /// marker and compass images are taken at the HUD's own size, so the square shows
    /// the same ground and its marks stay as readable as at 1280x720.
    float UiScale = 1;
    zk::Color ColorMult = zk::Color::white();
    std::vector<float> list;

    void update() override;
    void on_gui() override;

    /// World point to radar screen point (pixels from the top left).
    zk::Vec2 ConvertToNavPosition(const zk::Vec3& pos) const;
    /// Draws a marker for each object within range that fits inside the square.
    void DrawNav(const std::vector<zk::GameObject*>& objects, const std::string& image);
};

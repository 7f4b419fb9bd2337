#pragma once
// Widgets that draw: the base Graphic (colour, hit-test flag), Text and Image. Each
// draws into the widget draw list once per frame, in its rectangle on the screen.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"
#include "engine/ui/draw_list.hpp"

#include <string>

namespace zk {

class RectTransform;

/// Where a widget is drawing this frame (built by the UI subsystem).
struct UiDrawContext {
    /// The widget's local space to screen pixels from the bottom left.
    Mat4 local_to_screen{1};
    float screen_height = 0;
    /// Colour the widget's own state multiplies in (a button's pressed or disabled look).
    Color tint = Color::white();
    std::string source;
    DrawList* out = nullptr;

    /// A call covering `local` (a rectangle in the widget's local space), placed on the
    /// screen; false when the widget is squashed to nothing.
    bool place(const Rect& local, DrawCall& call) const;
    /// Pixels per canvas unit vertically (font sizes scale with it).
    float vertical_scale() const;
};

/// Something on a widget object that puts calls into the widget draw list.
class WidgetDrawer {
public:
    virtual ~WidgetDrawer() = default;
    virtual void draw(const RectTransform& rect, const UiDrawContext& ctx) = 0;
};

/// Channel-wise product (tints).
Color modulate(const Color& a, const Color& b);

class Graphic : public Component, public WidgetDrawer {
public:
    Color color = Color::white();
    /// Whether pointers hit it (a label over a button usually lets them through to the button).
    bool raycast_target = true;
    void awake() override;
};

class Text : public Graphic {
public:
    std::string text;
    int font_size = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    void draw(const RectTransform& rect, const UiDrawContext& ctx) override;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

class Image : public Graphic {
public:
    /// Sprite (texture) name; empty draws a plain quad in `color`.
    std::string sprite;
    /// Written "image_type" in content, where "type" names the component.
    ImageType type = ImageType::Simple;
    FillMethod fill_method = FillMethod::Horizontal;
    /// Which edge or corner the fill starts from (0 = left / bottom / first corner).
    int fill_origin = 0;
    bool fill_clockwise = true;
    /// The part of a Filled image shown; any value may be stored, 0..1 is drawn.
    float fill_amount = 1;
    bool preserve_aspect = false;

    /// The fill as drawn: `fill_amount` held to 0..1.
    float drawn_fill() const { return clamp01(fill_amount); }
    void draw(const RectTransform& rect, const UiDrawContext& ctx) override;
};

/// A line of screen text placed in viewport fractions by its object's position
/// (x, y in 0..1 from the bottom left) plus `pixel_offset`; its top left sits there.
class GuiText : public Component {
public:
    std::string text;
    Vec2 pixel_offset{0, 0};
    Color color = Color::white();
    int font_size = 14;
    void awake() override;
    void on_enable() override;
    /// Adds its call for a screen of `screen` pixels.
    void draw_on_screen(const Vec2& screen, DrawList& out) const;
};

} // namespace zk

#pragma once
// What the UI asks a renderer to draw, as plain data: the widgets of the canvases and
// the immediate-mode drawing pass each fill one list per frame. Rectangles are pixels
// from the top left of the screen. A renderer paints them in the order
// UiSystem::painting_order gives (later calls on top): the world-space panels, the
// pass's world marks, the screen canvases, the rest of the pass. No graphics API here.

#include "engine/math/math.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace zk {

/// An axis-aligned rectangle: x, y of its minimum corner, width, height.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width / 2, y + height / 2}; }
    /// Inclusive of the minimum edges, exclusive of the maximum ones.
    bool contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

/// A 2D affine map p -> (a x + c y + tx, b x + d y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    bool is_identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    /// False when the map squashes the plane (no inverse).
    bool invertible() const;
    Affine2 inverse() const;
    /// This map after `first`: (this * first)(p) = this(first(p)).
    Affine2 operator*(const Affine2& first) const;
    static Affine2 translation(const Vec2& t) { return {1, 0, 0, 1, t.x, t.y}; }
    /// Rotation by `degrees` about `pivot` in top-left pixel space: positive turns clockwise on screen.
    static Affine2 rotation_around(float degrees, const Vec2& pivot);
    bool operator==(const Affine2&) const = default;
};

/// Where text sits in its rectangle (the numbers content files may use).
enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
const char* text_anchor_name(TextAnchor a);

/// How a filled image is cut: along x, along y, or as a pie around a corner, edge or centre.
enum class FillMethod { Horizontal = 0, Vertical, Radial90, Radial180, Radial360 };

enum class DrawKind {
    Image,  ///< a texture (or a plain coloured quad when `image` is empty)
    Text,   ///< a string in the rectangle, placed by `alignment`
    Button, ///< an immediate-mode button or selection-grid cell: frame plus centred `text`
    Window, ///< an immediate-mode window's frame (nothing drawn when `borderless`)
};
const char* draw_kind_name(DrawKind k);

struct DrawCall {
    DrawKind kind = DrawKind::Image;
    /// Before `matrix`: pixels from the top left.
    Rect rect;
    /// Maps `rect` to the screen (rotation around a pivot, mirroring); usually identity.
    Affine2 matrix;
    std::string text;
    std::string image;
    Color color = Color::white();
    int font_size = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Images: the part shown, 0..1 (1 unless the image is a filled one).
    float fill = 1;
    FillMethod fill_method = FillMethod::Horizontal;
    int fill_origin = 0;
    bool fill_clockwise = true;
    /// Buttons: the selected cell of a selection grid, or a widget button held down.
    bool selected = false;
    /// Windows: no frame or title.
    bool borderless = false;
    /// Drawing pass: a mark of a point in the world (a bracket round a target, a number
    /// over a hit), painted under the screen canvases so their panels cover it.
    bool world_mark = false;
    /// Immediate-mode window the call belongs to; -1 for none.
    int window = -1;
    /// Who drew it: "object/Component" for the drawing pass, the widget's object path otherwise.
    std::string source;

    /// The four corners on screen (top left, top right, bottom right, bottom left).
    std::vector<Vec2> corners() const;
};

struct DrawList {
    int screen_width = 0, screen_height = 0;
    std::vector<DrawCall> calls;
    void clear() { calls.clear(); }
};

nlohmann::json draw_call_json(const DrawCall& call);
nlohmann::json draw_list_json(const DrawList& list);

} // namespace zk

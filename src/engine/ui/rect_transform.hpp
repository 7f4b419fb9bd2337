#pragma once
// Widget rectangles and the canvases that map them onto the screen.
//
// A RectTransform sits on every widget object. Its parent rectangle is the one on the
// object's parent; its place among its siblings (the drawing order: later on top) is
// the transform's child order. Size and place come from anchors in the parent
// rectangle plus `anchored_position` and `size_delta`, in canvas units; rotation and
// scale come from the object's Transform. A root Canvas (a Canvas with none above it)
// covers the whole screen; its CanvasScaler decides how many pixels a canvas unit is.
// The Transform's position is not used for widgets.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"
#include "engine/ui/draw_list.hpp"

namespace zk {

class Canvas;

class RectTransform : public Component {
public:
    /// Anchor corners in fractions of the parent rectangle (0,0 bottom left, 1,1 top right).
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    /// The point the rectangle is placed, rotated and scaled about, in fractions of itself.
    Vec2 pivot{0.5f, 0.5f};
    /// Pivot position relative to the anchors' reference point, canvas units.
    Vec2 anchored_position{0, 0};
    /// Size beyond the anchors' spread (the plain size when both anchors coincide).
    Vec2 size_delta{100, 100};

    /// Marks its object as a widget (whose changes the UI's widget list follows).
    void awake() override;

    /// The rectangle on the parent object, or null.
    RectTransform* parent_rect() const;
    /// The root canvas this rectangle is drawn by (possibly on this object), or null.
    Canvas* canvas() const;

    /// Size in canvas units.
    Vec2 size() const;
    /// Sets `size_delta` so that the size becomes `s`.
    void set_size(const Vec2& s);
    /// The rectangle in its own local space (origin at the pivot).
    Rect rect() const;
    /// Pivot position in the parent rectangle's local space (z from the Transform).
    Vec3 local_position() const;
    void set_local_position(const Vec3& p);

    int sibling_index() const;
    void set_sibling_index(int index);
    /// Moves it to the front of its siblings (drawn last, hit first).
    void set_as_last_sibling();
    void set_as_first_sibling();

    /// Local space to screen pixels (from the bottom left); false when no root canvas
    /// is above it.
    bool local_to_screen(Mat4& out) const;
    /// The same for a rectangle that is no root canvas, given its parent's local_to_screen.
    void local_to_screen_under(const Mat4& parent_to_screen, Mat4& out) const;
    /// The screen point (pixels from the bottom left) in this rectangle's local space.
    /// False when the rectangle is on no canvas, is squashed flat (a scale of 0) or is
    /// turned edge-on to the screen.
    bool screen_to_local(const Vec2& screen_point, Vec2& local) const;
    /// Whether a screen point falls inside the rectangle.
    bool contains_screen_point(const Vec2& screen_point) const;
    /// The rectangle's centre in screen pixels (from the bottom left); false as local_to_screen.
    bool screen_center(Vec2& out) const;
    /// Axis-aligned bounds on screen, pixels from the bottom left (zero when on no canvas).
    Rect screen_rect() const;

private:
    Rect parent_local_rect() const;
};

/// The same conversion as a free function, for code written the other way round.
inline bool screen_point_to_local_point_in_rectangle(const RectTransform& r, const Vec2& screen_point, Vec2& local) {
    return r.screen_to_local(screen_point, local);
}

/// How a root canvas is placed: over the whole screen, or as a flat panel in the world.
enum class CanvasRenderMode { ScreenSpaceOverlay = 0, WorldSpace = 2 };

/// Draws the widgets under it over the whole screen. Root canvases draw in increasing
/// `sorting_order` (then creation order); later canvases are on top and hit first.
///
/// A world-space root canvas is instead a panel placed by its Transform (its rectangle's
/// own anchors, pivot and size; x along the transform's right, y along its up) and seen
/// through the main camera: each frame its pivot is projected to the screen, and the
/// panel is drawn flat at that depth. It is not drawn while its pivot is behind the camera
/// or there is no main camera, and pointers pass through it. World-space canvases draw
/// before the screen ones, the farthest first.
class Canvas : public Component {
public:
    int sorting_order = 0;
    CanvasRenderMode render_mode = CanvasRenderMode::ScreenSpaceOverlay;
    /// World-space mode: the length of one canvas unit in the world (before the
    /// transform's scale).
    float world_unit_size = 0.01f;

    bool world_space() const { return render_mode == CanvasRenderMode::WorldSpace; }
    /// World-space mode: the distance of the pivot in front of the main camera this frame
    /// (0 or less when behind it or when there is no main camera).
    float world_depth() const;

    /// Pixels per canvas unit, from the CanvasScaler on this object (1 without one).
    float scale_factor() const;
    /// The canvas size in canvas units: the screen divided by the scale factor (a
    /// world-space canvas: the size of its own rectangle).
    Vec2 size() const;
    /// True when no canvas sits above this one.
    bool is_root() const;
    void awake() override;
    void on_enable() override;
};

/// Marks a menu panel that takes the screen while it shows (a pause menu over a battle
/// HUD): it and everything under it draw after every other widget and take pointers
/// first, and meanwhile the rest of its canvas (the HUD it is laid over), the world-space
/// canvases (panels over objects in the world) and the immediate-mode pass (marks drawn
/// over the world) are neither drawn nor pressed. So nothing of the HUD shows through the
/// panel, sticks out past it or takes a click while the menu is up; the hidden objects
/// stay active and run as before.
class ModalPanel : public Component {};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

/// How big a canvas unit is on the screen. With ScaleWithScreenSize a canvas laid out for
/// `reference_resolution` keeps its proportions: matching the width (0), the height (1)
/// or a blend in between (a geometric blend of the two ratios).
class CanvasScaler : public Component {
public:
    ScaleMode ui_scale_mode = ScaleMode::ScaleWithScreenSize;
    /// ConstantPixelSize: pixels per unit.
    float scale_factor = 1;
    Vec2 reference_resolution{800, 600};
    ScreenMatchMode screen_match_mode = ScreenMatchMode::MatchWidthOrHeight;
    float match_width_or_height = 0;
    /// The player's display scale (a setting, 1 = as laid out): every screen canvas's
    /// pixels per unit are multiplied by it, held to 0.5..3, and enlarging only as far
    /// as the canvas keeps 800x600 units.
    static float display_scale;

    /// Pixels per canvas unit on a screen of `screen` pixels.
    float scale_for(const Vec2& screen) const;
};

/// The screen size the UI lays out and hit-tests against, in pixels (from Screen).
Vec2 ui_screen_size();

} // namespace zk

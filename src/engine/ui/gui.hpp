#pragma once
// The immediate-mode drawing pass. Components call these from on_gui(); each call is
// recorded in the frame's drawing-pass list (UiSystem::gui_draw_list) that a renderer
// draws over the canvases and tests and the harness (--dump-gui) read; only world marks
// (set_world_marks) go under the screen canvases. Rectangles are pixels from the top
// left of the screen. Colour, matrix, skin and world marks start afresh for every
// component's on_gui; a skin's styles are shared, so changing one (the label
// alignment) lasts. Outside the pass nothing is recorded and buttons report no press.

#include "engine/core/reflection.hpp"
#include "engine/ui/draw_list.hpp"
#include "engine/ui/ui_codecs.hpp"

#include <functional>
#include <string>
#include <vector>

namespace zk {

/// How a label or button draws its text. A style made fresh is white, default size,
/// upper left.
struct GuiStyle {
    Color text_color = Color::white();
    /// 0: the default size (14).
    int font_size = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool word_wrap = false;
    static void describe(RecordBuilder<GuiStyle>& r) {
        r.field("text_color", &GuiStyle::text_color).field("font_size", &GuiStyle::font_size);
        r.field("alignment", &GuiStyle::alignment).field("word_wrap", &GuiStyle::word_wrap);
    }
};

/// The styles the pass uses when none is given. Content may set one on a component
/// ({"label": {"alignment": 4}, ...}) and hand it to gui::set_skin.
struct GuiSkin {
    GuiStyle label;
    GuiStyle button{Color::white(), 0, TextAnchor::MiddleCenter, false};
    GuiStyle window{Color::white(), 0, TextAnchor::UpperCenter, false};
    static void describe(RecordBuilder<GuiSkin>& r) {
        r.field("label", &GuiSkin::label).field("button", &GuiSkin::button).field("window", &GuiSkin::window);
    }
};

inline constexpr int kDefaultGuiFontSize = 14;

namespace gui {

void label(const Rect& r, const std::string& text);
void label(const Rect& r, const std::string& text, const GuiStyle& style);
/// A texture stretched over the rectangle, tinted by the GUI colour.
void draw_texture(const Rect& r, const std::string& image);
/// True when this frame a press (mouse button 0 going down, or a touch beginning) falls
/// inside it, or a harness script clicked a button with this label.
bool button(const Rect& r, const std::string& text);
bool button(const Rect& r, const std::string& text, const GuiStyle& style);
/// A grid of buttons `columns` wide filling the rectangle; returns the selected entry:
/// the one pressed (or clicked by a script, by its text) this frame, else `selected`.
int selection_grid(const Rect& r, int selected, const std::vector<std::string>& texts, int columns);

/// Tint of everything drawn after it (textures and text).
Color color();
void set_color(const Color& c);
/// Maps every rectangle drawn after it (pixels from the top left).
Affine2 matrix();
void set_matrix(const Affine2& m);
/// Turns what is drawn after it by `degrees` (clockwise on screen) about `pivot`.
void rotate_around_pivot(float degrees, const Vec2& pivot);
/// Marks what is drawn after it as marks of points in the world (brackets round
/// targets, numbers over hits): painted over the world-space panels and under the
/// screen canvases, so the screen's panels cover a mark that lies behind them.
void set_world_marks(bool on);
bool world_marks();
/// The current skin (the built-in one unless set_skin chose another).
GuiSkin& skin();
/// Uses `s` for the rest of this component's pass; null returns to the built-in skin.
void set_skin(GuiSkin* s);

/// A window: its frame (none when `borderless`), then what `body` draws inside, with
/// rectangles relative to the window's top left. Returns the window's rectangle.
Rect window(int id, const Rect& r, const std::function<void(int)>& body, const std::string& title = "",
            bool borderless = false);
/// Keeps the window in front of the other windows (drawn last).
void bring_window_to_front(int id);

/// Whether the drawing pass is running.
bool in_pass();

} // namespace gui
} // namespace zk

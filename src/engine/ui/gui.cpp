/*
 * Turns immediate-mode calls into DrawCall entries on the running engine's UiSystem. A drawing
 * call fetches that system through pass(), shifts its rectangle by the current window origin,
 * takes the current tint and hands the result to record(). The tint, matrix, skin and window
 * origin live in gui_state(), so the order of calls matters: a setter affects what is drawn later,
 * not what is already recorded. Buttons are drawn and tested for a press in the same call. Outside
 * the pass, drawing calls and setters do nothing and getters return defaults.
 */
#include "engine/ui/gui.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <cmath>

namespace zk::gui {

namespace {

/// The UI of the running engine while its drawing pass runs, else null.
UiSystem* pass() {
    Engine* e = Engine::current_or_null();
    if (!e) return nullptr;
    // Once the subsystem exists, in_pass alone decides, so calls made between passes get null and
    // record nothing.
    if (UiSystem* ui = e->find_subsystem<UiSystem>()) return ui->gui_state().in_pass ? ui : nullptr;
    // The first drawing call of a scene without widgets: the pass is under way (these
    // calls belong in on_gui), so the new subsystem joins it at once.
    UiSystem& ui = e->subsystem<UiSystem>();
    ui.gui_begin(*e);
    return &ui;
}

// Only the position moves; the size is kept. With a window origin of (100, 50), a rectangle at
// (10, 20) lands at (110, 70).
Rect in_window(UiSystem& ui, const Rect& r) {
    const Vec2 o = ui.gui_state().window_origin;
    return {r.x + o.x, r.y + o.y, r.width, r.height};
}

int size_of(const GuiStyle& s) { return s.font_size > 0 ? s.font_size : kDefaultGuiFontSize; }

// Multiplies channel by channel, alpha included: white leaves the other colour as it is, and two
// alphas of 0.5 give 0.25.
Color modulate(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void text_call(UiSystem& ui, DrawKind kind, const Rect& r, const std::string& text, const GuiStyle& style) {
    DrawCall c;
    c.kind = kind;
    c.rect = in_window(ui, r);
    c.text = text;
    c.color = modulate(ui.gui_state().color, style.text_color);
    c.font_size = size_of(style);
    c.alignment = style.alignment;
    ui.record(std::move(c));
}

} // namespace

// Not a pure query: with an engine running but no UiSystem yet, pass() creates one and begins the
// pass.
bool in_pass() { return pass() != nullptr; }

void label(const Rect& r, const std::string& text) {
    if (pass()) label(r, text, skin().label);
}

void label(const Rect& r, const std::string& text, const GuiStyle& style) {
    if (UiSystem* ui = pass()) text_call(*ui, DrawKind::Text, r, text, style);
}

void draw_texture(const Rect& r, const std::string& image) {
    UiSystem* ui = pass();
    if (!ui) return;
    DrawCall c;
    c.kind = DrawKind::Image;
    c.rect = in_window(*ui, r);
    c.image = image;
    c.color = ui->gui_state().color;
    ui->record(std::move(c));
}

// Needs no check before skin(), which returns a usable skin even without an engine; the overload
// does the pass check.
bool button(const Rect& r, const std::string& text) { return button(r, text, skin().button); }

bool button(const Rect& r, const std::string& text, const GuiStyle& style) {
    UiSystem* ui = pass();
    if (!ui) return false;
    text_call(*ui, DrawKind::Button, r, text, style);
    // The button is noted under its label with the same shifted rectangle that the press test
    // uses. MenuNavigation later finds it by that label, so two buttons sharing a label count as
    // one for the keys.
    ui->note_gui_button(text, in_window(*ui, r));
    return ui->gui_pressed(in_window(*ui, r), text);
}

int selection_grid(const Rect& r, int selected, const std::vector<std::string>& texts, int columns) {
    UiSystem* ui = pass();
    if (!ui || texts.empty()) return selected;
    // Zero or negative columns become one, since the count is a divisor below.
    columns = std::max(columns, 1);
    // Rounds up so a partly filled last row still gets its height: 7 texts in 3 columns give (7 +
    // 2) / 3 = 3 rows.
    const int rows = (static_cast<int>(texts.size()) + columns - 1) / columns;
    const float w = r.width / static_cast<float>(columns), h = r.height / static_cast<float>(rows);
    const GuiStyle& style = skin().button;
    int chosen = selected;
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        // Cells fill row by row: with 3 columns, entry 4 sits in column 1 of row 1, both counted
        // from 0.
        const Rect cell{r.x + static_cast<float>(i % columns) * w, r.y + static_cast<float>(i / columns) * h, w, h};
        DrawCall c;
        c.kind = DrawKind::Button;
        c.rect = in_window(*ui, cell);
        c.text = texts[static_cast<size_t>(i)];
        c.color = modulate(ui->gui_state().color, style.text_color);
        c.font_size = size_of(style);
        c.alignment = style.alignment;
        // Highlights the entry passed in, not one pressed during this call; a new choice shows
        // once the caller passes the returned index back.
        c.selected = i == selected;
        ui->record(std::move(c));
        ui->note_gui_button(texts[static_cast<size_t>(i)], in_window(*ui, cell));
        // The loop goes on after a press because the remaining cells must still be drawn and
        // noted. If several report a press, the last one wins.
        if (ui->gui_pressed(in_window(*ui, cell), texts[static_cast<size_t>(i)])) chosen = i;
    }
    return chosen;
}

Color color() {
    UiSystem* ui = pass();
    return ui ? ui->gui_state().color : Color::white();
}

void set_color(const Color& c) {
    if (UiSystem* ui = pass()) ui->gui_state().color = c;
}

Affine2 matrix() {
    UiSystem* ui = pass();
    return ui ? ui->gui_state().matrix : Affine2{};
}

void set_matrix(const Affine2& m) {
    if (UiSystem* ui = pass()) ui->gui_state().matrix = m;
}

void rotate_around_pivot(float degrees, const Vec2& pivot) {
    // Combines with the matrix already set instead of replacing it, so two turns of 30 degrees
    // about one pivot add up to 60.
    if (UiSystem* ui = pass()) ui->gui_state().matrix = Affine2::rotation_around(degrees, pivot) * ui->gui_state().matrix;
}

void set_world_marks(bool on) {
    if (UiSystem* ui = pass()) ui->gui_state().world_marks = on;
}

bool world_marks() {
    UiSystem* ui = pass();
    return ui && ui->gui_state().world_marks;
}

// Works outside the pass too, creating the UiSystem if the engine has none. The reference is to
// the shared skin itself, so edits through it reach later users of that skin.
GuiSkin& skin() {
    Engine* e = Engine::current_or_null();
    static GuiSkin detached; // outside any engine: a harmless default
    if (!e) return detached;
    UiSystem& ui = e->subsystem<UiSystem>();
    return ui.gui_state().skin ? *ui.gui_state().skin : ui.default_skin();
}

void set_skin(GuiSkin* s) {
    // Keeps the pointer, not a copy, so the skin must outlive its use in the pass.
    if (UiSystem* ui = pass()) ui->gui_state().skin = s;
}

Rect window(int id, const Rect& r, const std::function<void(int)>& body, const std::string& title, bool borderless) {
    UiSystem* ui = pass();
    if (!ui) return r;
    auto& st = ui->gui_state();
    // Saved so that windows can nest: the body may open another window and still find its own id
    // and origin afterwards.
    const int outer_window = st.window;
    const Vec2 outer_origin = st.window_origin;
    st.window = id;
    DrawCall frame;
    frame.kind = DrawKind::Window;
    // Computed before the origin moves, because the frame itself is placed relative to the
    // enclosing window.
    frame.rect = in_window(*ui, r);
    frame.text = title;
    frame.color = st.color;
    frame.borderless = borderless;
    frame.font_size = size_of(skin().window);
    frame.alignment = skin().window.alignment;
    ui->record(std::move(frame));
    // Origins add up: a window at (20, 10) inside one at (100, 50) draws its contents from (120,
    // 60).
    st.window_origin = outer_origin + r.min();
    if (body) body(id);
    // Only the id and origin are put back; a colour or matrix set inside the body stays in force
    // after the window.
    st.window = outer_window;
    st.window_origin = outer_origin;
    return r;
}

void bring_window_to_front(int id) {
    if (UiSystem* ui = pass()) ui->bring_window_to_front(id);
}

} // namespace zk::gui

#pragma once
// The UI subsystem: delivers pointer events to widgets each frame (before the
// every-frame callbacks, so handlers run in the frame of the click), carries out the
// harness script's widget actions, builds the widget draw list and records the
// immediate-mode drawing pass. Created by the first canvas or widget, or on demand.

#include "engine/core/engine.hpp"
#include "engine/ui/draw_list.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/pointer_events.hpp"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zk {

class Button;
class WidgetDrawer;
class Canvas;
class GuiText;
class InputField;
class RectTransform;
class TouchPad;

/// For a widget component waking up: gives its object a RectTransform when it has none
/// and makes sure the UI subsystem runs.
void ensure_widget(Component& widget);

class UiSystem : public Subsystem {
public:
    explicit UiSystem(Engine& engine);

    // --- widgets
    /// An active widget object by name or path, or null.
    GameObject* find_widget(const std::string& name) const;
    /// The topmost active widget of a screen canvas that takes pointers at a screen point,
    /// or null (world-space panels let pointers through).
    GameObject* hit_test(const Vec2& screen_point) const;
    /// Whether touch input has been seen, so widgets marked TouchOnly show.
    bool touch_in_use() const { return engine_.input.touch_in_use; }

    // --- scripted pointers (harness actions). Each checks the name now and acts in the
    // next frame's event pass; returns an error text, empty on success.
    std::string script_click(const std::string& name);
    std::string script_press(const std::string& name);
    std::string script_release(const std::string& name);
    /// Moves a scripted pointer on `name` (pressing it first, at its centre, when not
    /// held): by `delta` pixels spread over `frames` frames, or through `path` (offsets
    /// from the widget's centre, one per frame). With `release` it lets go after the last.
    std::string script_drag(const std::string& name, const Vec2& delta, int frames, bool release);
    std::string script_drag_path(const std::string& name, const std::vector<Vec2>& path, bool release);
    /// Types into an input field (focusing it); `clear` empties it first, `submit` ends the edit.
    std::string script_type(const std::string& name, const std::string& text, bool clear, bool submit);
    /// Clicks the immediate-mode button (or grid cell) labelled `label` in the next pass.
    void script_gui_click(const std::string& label);
    /// Whether the last drawing pass drew a button or grid cell with this label.
    bool gui_label_drawn(const std::string& label) const { return last_labels_.count(label) > 0; }
    /// An immediate-mode button or grid cell the last drawing pass drew: where (screen
    /// pixels from the top left) and its label.
    struct GuiButton {
        Rect rect;
        std::string label;
    };
    /// The last pass's buttons, in the order drawn.
    const std::vector<GuiButton>& gui_buttons() const { return last_buttons_; }
    /// The immediate-mode button keyboard navigation has selected (MenuNavigation): the
    /// next pass draws the selection frame round the button with this label. Holds for
    /// one pass; the navigator sets it again every frame it takes the keys.
    void set_gui_selection(const std::string& label) { gui_selection_ = label; }

    /// In the picture only: the widget's Text is drawn with `text` in place of its own.
    /// The component keeps its text, so nothing of the scene's state changes (a replay's
    /// viewer shows its own key where the battle names one). Holds until the scene unloads.
    void show_text_instead(GameObject& widget, std::string text);

    // --- keyboard text from the window, for the focused input field
    void text_input(const std::string& typed);
    void text_backspace();
    /// Return: ends the focused field's edit, then clicks its `submit_button`.
    void text_submit();
    /// Tab (Shift+Tab backwards): focus moves to the next active, interactable field in
    /// reading order, round to the first; with none focused, the first (or last) one.
    void text_tab(bool backwards);
    InputField* focused_field() const;
    void set_focus(InputField* field);

    // --- what to draw this frame (complete after the drawing pass)
    const DrawList& widget_draw_list() const { return widgets_; }
    const DrawList& gui_draw_list() const { return gui_; }
    /// This frame's calls of both lists in the order a renderer paints them (later ones
    /// on top): the world-space panels, the pass's world marks, the screen canvases (and
    /// their shown menu panels), then the rest of the pass.
    std::vector<const DrawCall*> painting_order() const;
    /// The panels the screen canvases show this frame, each the box round what it draws
    /// (pixels from the top left): a panel is a child of a root canvas, or of a layer (a
    /// widget over most of the screen, which lays panels out rather than being one), with
    /// everything under it. Nearly transparent drawings, empty texts and drawings over
    /// most of the screen (a fade) count for none.
    std::vector<Rect> screen_panel_rects() const;

    // --- used by the gui:: functions
    struct GuiState {
        bool in_pass = false;
        Color color = Color::white();
        Affine2 matrix;
        GuiSkin* skin = nullptr;
        std::string source;
        int window = -1;
        Vec2 window_origin{0};
        bool world_marks = false;
    };
    GuiState& gui_state() { return gui_state_; }
    GuiSkin& default_skin() { return default_skin_; }
    /// Records a drawing-pass call (adds the window, matrix and source).
    void record(DrawCall call);
    /// Whether a press this frame falls in `r` under the current matrix, or a script
    /// clicked `label`; a scripted click is used up by the first match.
    bool gui_pressed(const Rect& r, const std::string& label);
    /// A button or grid cell drawn at `r` (under the current window and matrix); it draws the
    /// navigation frame round it when it is the selected one.
    void note_gui_button(const std::string& label, const Rect& r);
    void bring_window_to_front(int id);

    // --- components that enable and disable themselves here
    void add_canvas(Canvas& c);
    void add_touch_pad(TouchPad& p);
    void add_gui_text(GuiText& t);
    /// Enabled root canvases in drawing order: sorting order, then the order they came.
    std::vector<Canvas*> root_canvases() const;

    // --- frame hooks
    void before_update(Engine&) override;
    void gui_begin(Engine&) override;
    void before_gui_call(Engine&, Component&) override;
    void gui_end(Engine&) override;
    void scene_unloading(Engine&) override;

private:
    struct PointerState {
        int id = -1;
        Vec2 position{0};
        Vec2 press_position{0};
        bool down = false;
        bool dragging = false;
        bool eligible_for_click = false;
        Ref<GameObject> press, drag, click;
        std::vector<Ref<GameObject>> hovered;
    };
    struct ScriptOp {
        enum Kind { Click, Press, Release, MoveBy, MoveTo, Type } kind;
        std::string name;
        Vec2 v{0};
        std::string text;
        bool clear = false, submit = false;
        unsigned long long due = 0;
    };

    std::string check_widget(const std::string& name) const;
    void queue(ScriptOp op) { ops_.push_back(std::move(op)); }
    unsigned long long next_frame() const { return engine_.time.frame_count + 1; }
    int script_pointer_id(const std::string& name);
    void run_script_op(const ScriptOp& op);

    void pointer_at(PointerState& p, const Vec2& pos, bool hover);
    void press(PointerState& p, GameObject* hit);
    void move(PointerState& p, const Vec2& pos);
    void release(PointerState& p, GameObject* hit);
    void set_hover(PointerState& p, GameObject* hit);
    PointerEvent event_of(const PointerState& p, const Vec2& delta = Vec2(0)) const;

    /// A widget of the cached list: its rectangle, the entry of the widget above it (-1
    /// for a root canvas), and the parts looked up by type, which only the hierarchy changes.
    struct WidgetEntry {
        RectTransform* rect = nullptr;
        int parent = -1;
        const Button* button = nullptr;
        struct Drawer {
            Component* component;
            WidgetDrawer* drawer;
            bool image; // a button on the object tints it
        };
        std::vector<Drawer> drawers;
        // Refreshed every frame:
        bool placed = false;
        Mat4 to_screen{1};
        std::string path;
        size_t first_call = 0, end_call = 0; // its calls in the widget list this frame
    };
    /// A root canvas and its widgets, entries_[begin, end), in drawing order, with the
    /// entries of its shown menu panels (ModalPanel), each [first, last) a panel's own.
    struct CanvasWidgets {
        Canvas* canvas = nullptr;
        size_t begin = 0, end = 0;
        std::vector<std::pair<size_t, size_t>> modals;
        bool in_modal(size_t i) const {
            for (const auto& [first, last] : modals)
                if (i >= first && i < last) return true;
            return false;
        }
    };
    /// Rebuilds the widget list when the hierarchy (or touch use) changed since it was made.
    void refresh_widget_cache() const;
    void collect_entries(GameObject& go, int parent, bool touch) const;
    /// The root canvases' widget groups in drawing order (sorting order, then the order
    /// the canvases came); with `pointers_only`, only the screen canvases pointers reach.
    std::vector<const CanvasWidgets*> groups_in_order(bool pointers_only) const;
    void build_widget_list();
    /// Whether a menu panel (ModalPanel) shows on a screen canvas.
    bool modal_shown() const;

    Engine& engine_;
    mutable std::vector<WidgetEntry> entries_;
    mutable std::vector<CanvasWidgets> groups_;
    mutable std::vector<std::pair<size_t, size_t>> collected_modals_;
    mutable unsigned long long cached_version_ = ~0ull;
    mutable bool cached_touch_ = false;
    mutable std::vector<Ref<Canvas>> canvases_;
    std::vector<Ref<TouchPad>> touch_pads_;
    std::vector<Ref<GuiText>> gui_texts_;
    std::map<int, PointerState> pointers_;
    std::map<std::string, int> script_pointer_ids_;
    std::deque<ScriptOp> ops_;
    Ref<InputField> focused_;

    DrawList widgets_, gui_;
    std::vector<std::pair<Ref<GameObject>, std::string>> shown_texts_;
    size_t screen_widgets_begin_ = 0; // widgets_.calls from here on are the screen canvases'
    GuiState gui_state_;
    Ref<Component> gui_source_; // whose drawing pass runs, for GuiState::source
    bool gui_hidden_ = false;   // a menu panel shows: this pass draws and takes nothing
    GuiSkin default_skin_;
    std::vector<Vec2> gui_presses_;
    std::vector<std::string> gui_clicks_, pending_gui_clicks_;
    std::set<std::string> current_labels_, last_labels_;
    std::vector<GuiButton> current_buttons_, last_buttons_;
    std::string gui_selection_;
    std::vector<int> front_windows_;
};

} // namespace zk

#pragma once
// Keyboard and game-controller navigation of the buttons under one object (a menu
// screen, a panel, the pause menu). The arrow keys and the pad's d-pad move the
// selection to the nearest button in that direction, Tab and Shift+Tab step through the
// buttons in reading order, Return (or the pad's A button) clicks the selected one.
// When several navigators are active, the one enabled last (the panel opened on top)
// takes the keys and shows its selection; the ones below keep theirs hidden until they
// are on top again. A panel opened while the keys are in use (another navigator had a
// selection) selects its first button at once. A released Escape clicks the `cancel`
// button of the navigator on top (a panel's close button, a screen's Back button), when it
// also went down there.
//
// With `gui_buttons` the buttons the immediate-mode pass drew last frame (gui::button in
// on_gui, told apart by their labels) are navigated too, in among the widget buttons:
// Return clicks the selected one in the pass, and Escape the first of the `gui_cancel`
// labels drawn when there is no `cancel` button.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/ui/draw_list.hpp"

#include <string>
#include <utility>
#include <vector>

namespace zk {

class Button;

class MenuNavigation : public Component {
public:
    /// The button selected; none until a navigation key is first pressed (then the
    /// first button in reading order, or `first` when set).
    Ref<Button> selected;
    /// The button the first key press selects (optional).
    Ref<Button> first;
    /// Navigates every button of the scene's screen canvases instead of those under
    /// this object (a menu spread over several canvases).
    bool whole_scene = false;
    /// The button a released Escape clicks while this navigator takes the keys: a panel's
    /// close button (optional).
    Ref<Button> cancel;
    /// Navigates the buttons and grid cells of the immediate-mode drawing pass too.
    bool gui_buttons = false;
    /// With `gui_buttons`: the label of the button selected (empty for none).
    std::string gui_selected;
    /// With `gui_buttons`: the labels a released Escape clicks, the first one drawn (a
    /// screen's Back button in each language).
    std::vector<std::string> gui_cancel;

    void on_enable() override;
    void on_disable() override;
    void update() override;

    /// The active, interactable buttons under this object (or in the scene), in reading order (top to
    /// bottom, then left to right on screen).
    std::vector<Button*> buttons() const;
    /// The labels of the immediate-mode buttons drawn last frame, in reading order.
    std::vector<std::string> gui_labels() const;
    /// Moves the selection: `dx`, `dy` in -1, 0, 1 (screen directions, y up); a step of
    /// `step` (+1 / -1) goes through reading order instead.
    void move(int dx, int dy, int step = 0);
    /// Clicks the selected button (nothing when none is selected or it went away).
    void activate();
    /// Whether this navigator takes the keys this frame.
    bool on_top() const;
    /// Whether the navigator taking the keys has a `cancel` button to click: Escape now
    /// belongs to an open panel (closing it), not to whatever Escape does elsewhere.
    static bool CancelOnTop(const Engine& engine);

private:
    /// A button the keys can reach: a widget button, or one the drawing pass drew (its label).
    struct Target {
        Rect rect; ///< on screen, pixels from the bottom left
        Button* button = nullptr;
        std::string label;
    };
    /// The buttons the keys reach, in reading order.
    std::vector<Target> targets() const;
    void select(Button* b);
    void choose(const Target* t);
    /// The keys this frame: a move (`dx`, `dy`, `step`) or a click; false for none.
    bool read_keys(int& dx, int& dy, int& step, bool& click) const;
    /// The cancel label drawn last frame, or empty.
    std::string gui_cancel_drawn() const;
    unsigned long long order_ = 0;
    /// Opened while another navigator had a selection: select at once when on top.
    bool select_on_top_ = false;
    /// Escape went down while this navigator took the keys.
    bool escape_on_top_ = false;
    /// Escape released after going down here (see escape_on_top_).
    bool escape_released();
};

} // namespace zk

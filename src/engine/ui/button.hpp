#pragma once
// Clickable widgets: Button and the text InputField.

#include "engine/core/component.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/pointer_events.hpp"

#include <string>
#include <vector>

namespace zk {

class Text;

/// A click (press and release over it, or a scripted click) calls the calls set in
/// content, then the listeners added at run time, all in the frame of the click.
/// A button that is not interactable ignores clicks and draws dimmed.
class Button : public Component,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler,
               public PointerEnterHandler,
               public PointerExitHandler {
public:
    bool interactable = true;
    /// Content-set calls: [{"target": "Path", "method": "Name"}].
    std::vector<UiCall> on_click_calls;
    /// Run-time listeners (components add theirs when they start).
    UiEvent<> on_click;

    /// What a click does: the calls and the listeners, when interactable and active.
    void click();
    bool pressed() const { return pressed_ > 0; }
    bool highlighted() const { return hovered_ > 0 || nav_selected; }
    /// Selected by keyboard or pad navigation (MenuNavigation): drawn highlighted, framed.
    bool nav_selected = false;
    /// The tint its image takes for the current state.
    Color state_tint() const;

    void awake() override;
    void on_enable() override { pressed_ = hovered_ = 0; }
    void on_disable() override;
    void on_pointer_down(const PointerEvent&) override { ++pressed_; }
    void on_pointer_up(const PointerEvent&) override { pressed_ = pressed_ > 0 ? pressed_ - 1 : 0; }
    void on_pointer_click(const PointerEvent&) override { click(); }
    void on_pointer_enter(const PointerEvent&) override { ++hovered_; }
    void on_pointer_exit(const PointerEvent&) override { hovered_ = hovered_ > 0 ? hovered_ - 1 : 0; }

private:
    int pressed_ = 0, hovered_ = 0;
};

/// A one-line text entry. A click focuses it; typed text (from the window or a harness
/// script) goes to the focused field. It shows its text, or `placeholder` while empty,
/// in `text_component` when one is set, else draws it itself.
class InputField : public Component, public WidgetDrawer, public PointerClickHandler {
public:
    std::string text;
    std::string placeholder;
    /// Shows one '*' per character instead of the text.
    bool password = false;
    /// Most characters kept; 0 for no limit.
    int character_limit = 0;
    bool interactable = true;
    Ref<Text> text_component;
    /// The button Return clicks after ending the edit (a form's confirm button), if any.
    Ref<Button> submit_button;
    Color text_color{0.2f, 0.2f, 0.2f, 1};
    Color placeholder_color{0.5f, 0.5f, 0.5f, 0.75f};
    /// The bar along the bottom edge while the field takes the typing.
    Color focus_color{0.2f, 0.5f, 0.95f, 1};
    int font_size = 14;

    UiEvent<const std::string&> on_value_changed;
    UiEvent<const std::string&> on_end_edit;

    /// Replaces the text (cut to the limit); listeners hear of a change.
    void set_text(const std::string& value);
    /// Adds typed text at the end (cut to the limit).
    void append(const std::string& typed);
    /// Removes the last character.
    void backspace();
    /// Ends editing: on_end_edit with the text, and the field loses focus.
    void submit();
    bool focused() const;
    /// The text as shown: masked for passwords.
    std::string display_text() const;

    void awake() override;
    void on_disable() override;
    void on_pointer_click(const PointerEvent&) override;
    void draw(const RectTransform& rect, const UiDrawContext& ctx) override;
};

/// Characters (UTF-8 code points) in a string.
size_t utf8_length(const std::string& s);

} // namespace zk

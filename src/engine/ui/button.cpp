/*
 * Carries out clicks on buttons and the editing, focus and drawing of text fields. A pointer click
 * on a Button ends in click(), which runs the content calls and then the listeners, while the
 * press and hover counters only feed state_tint(). Edits to an InputField through append() and
 * backspace() pass through set_text(), the one place that applies the character limit and reports
 * a change. Focus is held by UiSystem rather than by the field, so the field compares itself with
 * focused_field() whenever it needs to know.
 */
#include "engine/ui/button.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"

namespace zk {

ZK_REFLECT_NAMED(Button, Component, "Button") {
    t.field("interactable", &Button::interactable).field("on_click", &Button::on_click_calls);
}

ZK_REFLECT_NAMED(InputField, Component, "InputField") {
    t.field("text", &InputField::text).field("placeholder", &InputField::placeholder);
    t.field("password", &InputField::password).field("character_limit", &InputField::character_limit);
    t.field("interactable", &InputField::interactable).field("text_component", &InputField::text_component);
    t.field("text_color", &InputField::text_color).field("placeholder_color", &InputField::placeholder_color);
    t.field("focus_color", &InputField::focus_color);
    t.field("font_size", &InputField::font_size).field("submit_button", &InputField::submit_button);
}

size_t utf8_length(const std::string& s) {
    size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx, so counting the other bytes counts characters:
    // "é" is two bytes, C3 A9, and adds 1.
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

namespace {
/// The first `n` characters of a UTF-8 string.
std::string utf8_prefix(const std::string& s, size_t n) {
    size_t count = 0;
    // The count moves only on bytes that start a character, so the cut never falls inside one. For
    // "aéb" and n = 2, the "b" at byte 3 is met with count 2, and the first three bytes are
    // returned.
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && count++ == n) return s.substr(0, i);
    return s;
}
} // namespace

// ---------------------------------------------------------------------------
// Button

void Button::awake() { ensure_widget(*this); }

// Drops a press or hover still held at this moment, so the counters cannot keep the button pressed
// or highlighted; nav_selected is left as it is.
void Button::on_disable() { pressed_ = hovered_ = 0; }

void Button::click() {
    if (!interactable || !is_active_and_enabled()) return;
    invoke_calls(on_click_calls, game_object(), "on_click");
    on_click.invoke();
}

Color Button::state_tint() const {
    // The order sets the priority: not interactable hides a press, and a press hides the
    // highlight.
    if (!interactable) return {0.78f, 0.78f, 0.78f, 0.5f};
    if (pressed()) return {0.78f, 0.78f, 0.78f, 1};
    if (highlighted()) return {0.96f, 0.96f, 0.96f, 1};
    return Color::white();
}

// ---------------------------------------------------------------------------
// InputField

void InputField::awake() { ensure_widget(*this); }

void InputField::on_disable() {
    if (Engine* e = engine())
        if (auto* ui = e->find_subsystem<UiSystem>(); ui && ui->focused_field() == this) ui->set_focus(nullptr);
}

void InputField::set_text(const std::string& value) {
    // The cut comes before the comparison, so typing into a full field is no change: with a limit
    // of 3, "abc" plus "d" is cut back to "abc" and no listener is called.
    const std::string next = character_limit > 0 ? utf8_prefix(value, static_cast<size_t>(character_limit)) : value;
    if (next == text) return;
    text = next;
    on_value_changed.invoke(text);
}

void InputField::append(const std::string& typed) { set_text(text + typed); }

void InputField::backspace() {
    if (text.empty()) return;
    set_text(utf8_prefix(text, utf8_length(text) - 1));
}

void InputField::submit() {
    // Listeners run while the field still has focus. The check afterwards leaves focus alone if
    // one of them has moved it to another field.
    on_end_edit.invoke(text);
    if (Engine* e = engine())
        if (auto* ui = e->find_subsystem<UiSystem>(); ui && ui->focused_field() == this) ui->set_focus(nullptr);
}

bool InputField::focused() const {
    Engine* e = engine();
    const UiSystem* ui = e ? e->find_subsystem<UiSystem>() : nullptr;
    return ui && ui->focused_field() == this;
}

std::string InputField::display_text() const { return password ? std::string(utf8_length(text), '*') : text; }

void InputField::on_pointer_click(const PointerEvent&) {
    if (!interactable) return;
    if (Engine* e = engine()) e->subsystem<UiSystem>().set_focus(this);
}

void InputField::draw(const RectTransform& rect, const UiDrawContext& ctx) {
    if (focused()) {
        // The field that takes the typing has a bar along its bottom edge, 3 pixels high.
        DrawCall bar;
        const Rect r = rect.rect();
        const float scale = ctx.vertical_scale();
        // Dividing by the scale turns 3 pixels into canvas units: at scale 2 the bar is 1.5 units
        // high. The test before it keeps a flattened canvas from dividing by zero.
        if (scale > 1e-6f && ctx.place({r.x, r.y, r.width, 3 / scale}, bar)) {
            bar.color = focus_color;
            bar.source = ctx.source;
            ctx.out->calls.push_back(std::move(bar));
        }
    }
    if (Text* shown = text_component.get()) {
        // The text widget draws it (it is a child, so it comes after this in the list).
        shown->text = text.empty() ? placeholder : display_text();
        shown->color = text.empty() ? placeholder_color : text_color;
        return;
    }
    DrawCall c;
    if (!ctx.place(rect.rect(), c)) return;
    c.kind = DrawKind::Text;
    c.text = text.empty() ? placeholder : display_text();
    c.color = text.empty() ? placeholder_color : text_color;
    // Adding 0.5 before the cast rounds to the nearest pixel: size 14 at scale 1.25 is 17.5 and
    // becomes 18.
    c.font_size = static_cast<int>(static_cast<float>(font_size) * ctx.vertical_scale() + 0.5f);
    c.alignment = TextAnchor::MiddleLeft;
    c.source = ctx.source;
    ctx.out->calls.push_back(std::move(c));
}

} // namespace zk

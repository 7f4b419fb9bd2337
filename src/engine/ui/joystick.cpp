/*
 * Turns pointer events on widgets into analogue values. Both controls latch the id of the first
 * pointer pressed on them and ignore other pointers until that one is released or the component is
 * disabled. The joystick derives its value from where the pointer is, while the pad sums how far
 * it has moved.
 */
#include "engine/ui/joystick.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/ui_system.hpp"

namespace zk {

ZK_REFLECT_NAMED(Joystick, Component, "Joystick") {
    t.field("radius", &Joystick::radius).field("knob", &Joystick::knob);
    t.field("horizontal", &Joystick::horizontal).field("vertical", &Joystick::vertical);
}

ZK_REFLECT_NAMED(TouchPad, Component, "TouchPad") {
    t.field("sensitivity", &TouchPad::sensitivity).field("axis_name", &TouchPad::axis_name);
    t.field("value", &TouchPad::value);
}

// There are no fields to register, so the cast just marks the builder as used.
ZK_REFLECT_NAMED(TouchOnly, Component, "TouchOnly") { (void)t; }

// ---------------------------------------------------------------------------
// Joystick

void Joystick::awake() { ensure_widget(*this); }

float Joystick::effective_radius() const {
    if (radius > 0) return radius;
    const auto* rect = get_component<RectTransform>();
    const Vec2 s = rect ? rect->size() : Vec2(0);
    // The floor of 1 keeps follow() from dividing by zero when there is no rectangle or it has no
    // size. A 200 by 120 widget gives 60.
    return std::max(std::min(s.x, s.y) / 2, 1.0f);
}

void Joystick::on_pointer_down(const PointerEvent& e) {
    if (pointer_ != kNoPointer) return;
    pointer_ = e.pointer_id;
    // Following at once makes a press away from the centre deflect the stick before any drag
    // arrives.
    follow(e.position);
}

void Joystick::on_drag(const PointerEvent& e) {
    if (e.pointer_id == pointer_) follow(e.position);
}

void Joystick::on_pointer_up(const PointerEvent& e) {
    if (e.pointer_id == pointer_) release();
}

void Joystick::follow(const Vec2& screen_point) {
    const auto* rect = get_component<RectTransform>();
    Vec2 local;
    // If the point cannot be converted, the stick keeps its last position and values.
    if (!rect || !rect->screen_to_local(screen_point, local)) return;
    // Measured from the rectangle's centre, since the local origin need not lie there.
    Vec2 offset = local - rect->rect().center();
    const float r = effective_radius();
    const float len = glm::length(offset);
    // Shortens the offset but keeps its direction: with radius 50, (60, 80) has length 100 and
    // becomes (30, 40), giving 0.6 and 0.8.
    if (len > r) offset *= r / len;
    horizontal = clamp(offset.x / r, -1.0f, 1.0f);
    vertical = clamp(offset.y / r, -1.0f, 1.0f);
    if (RectTransform* k = knob.get()) k->anchored_position = offset;
}

void Joystick::release() {
    pointer_ = kNoPointer;
    horizontal = vertical = 0;
    if (RectTransform* k = knob.get()) k->anchored_position = Vec2(0);
}

// ---------------------------------------------------------------------------
// TouchPad

void TouchPad::awake() { ensure_widget(*this); }

void TouchPad::on_enable() {
    on_disable(); // a copy starts untouched
    if (Engine* e = engine()) e->subsystem<UiSystem>().add_touch_pad(*this);
}

// Clears both the held pointer and the collected movement, so neither carries over into the next
// enable.
void TouchPad::on_disable() {
    pointer_ = -1000000;
    value = Vec2(0);
}

void TouchPad::on_pointer_down(const PointerEvent& e) {
    if (pointer_ == -1000000) pointer_ = e.pointer_id;
}

void TouchPad::on_pointer_up(const PointerEvent& e) {
    // The value is left alone, so movement collected before the release can still be read.
    if (e.pointer_id == pointer_) pointer_ = -1000000;
}

void TouchPad::on_drag(const PointerEvent& e) {
    // Adds rather than assigns, because several drags may come before the value is read: moves of
    // 10 and 6 pixels at 0.05 give 0.8.
    if (e.pointer_id == pointer_) value += e.delta * sensitivity;
}

Vec2 touchpad_axis(const Input& input, const std::string& axis_name) {
    return {input.get_axis(axis_name + " X"), input.get_axis(axis_name + " Y")};
}

} // namespace zk

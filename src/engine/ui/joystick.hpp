#pragma once
// The on-screen touch controls: a joystick and a touch pad.

#include "engine/core/component.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/pointer_events.hpp"
#include "engine/ui/rect_transform.hpp"

#include <string>

namespace zk {

/// A stick on the screen: a pointer pressed on it pulls the knob toward the pointer,
/// at most `radius` from the widget's centre; `horizontal` and `vertical` are the knob's
/// offset divided by the radius, each in [-1, 1]. Releasing springs it back to 0. One
/// pointer holds it at a time; a second finger on it is ignored.
class Joystick : public Component, public PointerDownHandler, public PointerUpHandler, public DragHandler {
public:
    /// How far the knob travels, canvas units; 0 or less: half the widget's smaller side.
    float radius = 0;
    /// The knob image (a child rectangle with centred anchors); optional.
    Ref<RectTransform> knob;
    float horizontal = 0;
    float vertical = 0;

    Vec2 value() const { return {horizontal, vertical}; }
    float effective_radius() const;

    void awake() override;
    void on_enable() override { release(); }
    void on_disable() override { release(); }
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;
    void on_drag(const PointerEvent& e) override;

private:
    void follow(const Vec2& screen_point);
    void release();
    int pointer_ = kNoPointer;
    static constexpr int kNoPointer = -1000000;
};

/// An area that turns finger movement into an axis: while a pointer pressed on it moves,
/// `value` is this frame's movement in screen pixels times `sensitivity` (0 in frames
/// without movement). The UI subsystem adds it to the input axes "<axis_name> X" and
/// "<axis_name> Y" of the same frame ("Touchpad X", "Touchpad Y" by default).
class TouchPad : public Component, public PointerDownHandler, public PointerUpHandler, public DragHandler {
public:
    float sensitivity = 0.05f;
    std::string axis_name = "Touchpad";
    Vec2 value{0, 0};

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;
    void on_drag(const PointerEvent& e) override;

private:
    int pointer_ = -1000000;
};

/// Marks an on-screen touch control (a joystick, a fire button): it and everything under
/// it are drawn and take pointers only once touch input has been seen
/// (`Input::touch_in_use`), so they stay off a desktop played with mouse and keyboard.
/// The object stays active: desktop keys still press its button, scripts still reach it.
class TouchOnly : public Component {};

/// The touch-pad axis of this frame as a 2-vector ("Touchpad X", "Touchpad Y").
Vec2 touchpad_axis(const Input& input, const std::string& axis_name = "Touchpad");

} // namespace zk

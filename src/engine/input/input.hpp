#pragma once
// Input state for one frame. A device (the window) or a script feeds it the same
// way: set what is held and the axes' values, then begin_frame() works out what
// went down and up this frame.

#include "engine/math/math.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int finger_id = 0;
    /// Pixels from the bottom left.
    Vec2 position{0};
    /// Movement since the last frame, in pixels.
    Vec2 delta_position{0};
    TouchPhase phase = TouchPhase::Began;
    /// The window's left mouse button standing in for a finger (no touch screen seen).
    /// The UI skips it: its own mouse pointer already presses widgets with that button.
    bool from_mouse = false;
};

/// What the sources have set for the coming frame, as begin_frame() will take it.
/// A replay records how this changes from frame to frame and sets it back on playback.
struct InputSource {
    std::set<std::string, std::less<>> held;    // keys and buttons held
    std::set<std::string, std::less<>> pressed; // went down since the last frame
    std::map<std::string, float, std::less<>> axes;
    std::map<std::string, float, std::less<>> pad_axes;
    std::vector<Touch> touches;
    Vec2 mouse_position{0};
    bool touch_in_use = false;
};

class Input {
public:
    /// Whether `name` is a key name the engine knows ("W", "Space", "Escape", "UpArrow",
    /// "Alpha1", "Mouse0", ...).
    static bool is_key_name(std::string_view name);
    /// Every key name the engine knows.
    static const std::vector<std::string>& key_names();

    // --- what a source sets, between frames
    /// A key goes down or up. A key that goes down and up again before the next frame
    /// still counts: it is held (and down) in that frame and up in the one after.
    void set_key(const std::string& key, bool held);
    void set_mouse_button(int button, bool held);
    /// An axis value for the coming frame only ("Mouse X", "Mouse ScrollWheel", ...).
    void set_axis(const std::string& axis, float value);
    /// An axis value for the current frame, from a source that runs inside the frame
    /// (the on-screen touch pad).
    void set_axis_now(const std::string& axis, float value) { axes_[axis] = value; }
    void set_mouse_position(const Vec2& p) { mouse_position_ = p; }
    void set_touches(std::vector<Touch> touches) { next_touches_ = std::move(touches); }
    /// A game-controller axis: "LeftX", "LeftY", "RightX", "RightY" in [-1, 1] (Y up
    /// positive), "LeftTrigger", "RightTrigger" in [0, 1]. It keeps its value until the
    /// source changes it (a stick stays where it is held).
    void set_gamepad_axis(std::string_view axis, float value);
    /// Whether `name` is one of the game-controller axis names above.
    static bool is_gamepad_axis_name(std::string_view name);
    /// Releases everything held (focus lost, scene tests).
    void clear();

    /// The sources' state for the coming frame (a replay records it) and setting it
    /// whole (a replay plays it back).
    InputSource source() const;
    void set_source(const InputSource& s);

    /// Turns the source's state into this frame's state.
    void begin_frame();

    // --- what components read
    bool get_key(std::string_view key) const;
    bool get_key_down(std::string_view key) const;
    bool get_key_up(std::string_view key) const;
    bool any_key() const { return !held_.empty(); }
    bool any_key_down() const { return !down_.empty(); }
    bool get_mouse_button(int button) const;
    bool get_mouse_button_down(int button) const;
    bool get_mouse_button_up(int button) const;
    /// Axis value this frame; "Horizontal" and "Vertical" come from A/D, W/S and the arrows.
    float get_axis(std::string_view axis) const;
    /// A game-controller axis as the source set it (no dead zone).
    float gamepad_axis(std::string_view axis) const;
    /// A stick ("Left" or "Right") with the radial dead zone taken out: 0 inside
    /// `gamepad_dead_zone`, then rising from 0 to 1 at full tilt.
    Vec2 gamepad_stick(std::string_view side) const;
    /// A trigger ("Left" or "Right") in [0, 1], 0 below `trigger_dead_zone`.
    float gamepad_trigger(std::string_view side) const;
    /// Makes `alias` (a gamepad button, another key) read as `key` too: get_key, _down
    /// and _up of `key` also answer for it. The game's controls bind their pad buttons so.
    void bind(const std::string& key, const std::string& alias);
    Vec2 mouse_position() const { return mouse_position_; }
    const std::vector<Touch>& touches() const { return touches_; }
    int touch_count() const { return static_cast<int>(touches_.size()); }
    const Touch& get_touch(int i) const { return touches_.at(static_cast<size_t>(i)); }

    bool multi_touch_enabled = true;
    /// Set once touch input has been seen (a finger on a touch screen, a scripted touch or
    /// scripted pointer on a widget). On-screen touch controls show only then.
    bool touch_in_use = false;
    /// Sticks moved less than this (of full tilt) count as centred.
    float gamepad_dead_zone = 0.2f;
    float trigger_dead_zone = 0.1f;
    /// Cursor state the window applies (locked to the window centre and hidden).
    bool cursor_locked = false;
    bool cursor_visible = true;

private:
    std::set<std::string, std::less<>> next_held_, held_, down_, up_;
    /// Keys that went down since the last frame, even if already released again.
    std::set<std::string, std::less<>> pressed_;
    std::map<std::string, float, std::less<>> next_axes_, axes_;
    std::vector<Touch> next_touches_, touches_;
    std::map<std::string, float, std::less<>> pad_axes_;
    std::map<std::string, std::vector<std::string>, std::less<>> aliases_;
    bool raw_key(const std::set<std::string, std::less<>>& set, std::string_view key) const;
    Vec2 mouse_position_{0};
};

} // namespace zk

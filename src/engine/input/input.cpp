/*
 * Turns raw input events into a steady per-frame view of keys, axes and touches. Setters write to
 * pending state, and begin_frame turns that into the held, down and up sets that the key queries
 * read, so answers do not shift in the middle of a frame. Mouse buttons are stored as keys named
 * "Mouse0", "Mouse1" and so on, and share that path. Gamepad axes bypass the pending step: a new
 * value is readable at once and stays until replaced or cleared.
 */
#include "engine/input/input.hpp"

#include <algorithm>

namespace zk {

// Built once on first use. Gamepad buttons carry a prefix so that "GamepadA" stays distinct from
// the letter "A".
const std::vector<std::string>& Input::key_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (char c = 'A'; c <= 'Z'; ++c) n.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) {
            n.push_back(std::string("Alpha") + c);
            n.push_back(std::string("Keypad") + c);
        }
        for (int i = 1; i <= 12; ++i) n.push_back("F" + std::to_string(i));
        for (int i = 0; i <= 6; ++i) n.push_back("Mouse" + std::to_string(i));
        for (const char* k :
             {"Space", "Escape", "Return", "Tab", "Backspace", "Delete", "Insert", "Home", "End",
              "PageUp", "PageDown", "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "LeftShift",
              "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt", "Comma",
              "Period", "Slash", "Minus", "Equals", "KeypadEnter", "CapsLock"})
            n.emplace_back(k);
        for (const char* k : {"A", "B", "X", "Y", "Back", "Start", "Guide", "LeftStick", "RightStick",
                              "LeftShoulder", "RightShoulder", "DPadUp", "DPadDown", "DPadLeft", "DPadRight"})
            n.push_back(std::string("Gamepad") + k);
        // is_key_name uses a binary search, which needs this order.
        std::sort(n.begin(), n.end());
        return n;
    }();
    return names;
}

bool Input::is_key_name(std::string_view name) {
    const auto& n = key_names();
    return std::binary_search(n.begin(), n.end(), name);
}

void Input::set_key(const std::string& key, bool held) {
    if (held) {
        next_held_.insert(key);
        // A release leaves pressed_ alone, so a tap that ends before the next begin_frame is still
        // seen.
        pressed_.insert(key);
    } else {
        next_held_.erase(key);
    }
}

void Input::set_mouse_button(int button, bool held) { set_key("Mouse" + std::to_string(button), held); }

// Lasts for one frame: begin_frame empties the pending axes, so a source has to set a tilted axis
// again every frame.
void Input::set_axis(const std::string& axis, float value) { next_axes_[axis] = value; }

// Drops pending input but leaves the current frame's sets untouched. Keys held now are therefore
// reported as up by the next begin_frame, unless they are pressed again first.
void Input::clear() {
    next_held_.clear();
    pressed_.clear();
    next_axes_.clear();
    next_touches_.clear();
    pad_axes_.clear();
}

void Input::begin_frame() {
    down_.clear();
    up_.clear();
    // A key pressed and released again between two frames (a quick tap) counts as held
    // for this one frame, so it goes down now and up in the next frame like any press.
    std::set<std::string, std::less<>> now = next_held_;
    now.insert(pressed_.begin(), pressed_.end());
    pressed_.clear();
    // Down and up are differences against the previous frame's held_, so held_ is replaced after
    // both loops. For a tap of Space, this frame has it in now and not in held_, giving down; the
    // next frame has the reverse, giving up.
    for (const auto& k : now)
        if (!held_.count(k)) down_.insert(k);
    for (const auto& k : held_)
        if (!now.count(k)) up_.insert(k);
    held_ = std::move(now);
    axes_ = std::move(next_axes_);
    // A moved-from map has unspecified contents, so it is emptied explicitly.
    next_axes_.clear();
    touches_ = next_touches_;
    // A touch that began or moved is stationary next frame unless the source says
    // otherwise; an ended touch is gone.
    std::vector<Touch> carried;
    for (Touch t : next_touches_) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        t.phase = TouchPhase::Stationary;
        t.delta_position = Vec2(0);
        carried.push_back(t);
    }
    next_touches_ = std::move(carried);
    // Trims the visible list after the carry-over, so the additional touches are still tracked
    // while multi-touch is off.
    if (!multi_touch_enabled && touches_.size() > 1) touches_.resize(1);
}

// Aliases are followed one level deep; an alias's own aliases are not looked up. Any one match is
// enough, so a down query can answer true for an alias while the main key is already held.
bool Input::raw_key(const std::set<std::string, std::less<>>& set, std::string_view key) const {
    if (set.count(key)) return true;
    if (auto it = aliases_.find(key); it != aliases_.end())
        for (const auto& a : it->second)
            if (set.count(a)) return true;
    return false;
}

bool Input::get_key(std::string_view key) const { return raw_key(held_, key); }
bool Input::get_key_down(std::string_view key) const { return raw_key(down_, key); }
bool Input::get_key_up(std::string_view key) const { return raw_key(up_, key); }

// The binding works one way: after binding "Space" to "GamepadA", asking for "Space" also matches
// the button, but asking for "GamepadA" does not match the space bar. Repeated bindings are
// ignored.
void Input::bind(const std::string& key, const std::string& alias) {
    auto& list = aliases_[key];
    if (std::find(list.begin(), list.end(), alias) == list.end()) list.push_back(alias);
}

bool Input::is_gamepad_axis_name(std::string_view name) {
    for (const char* n : {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"})
        if (name == n) return true;
    return false;
}

void Input::set_gamepad_axis(std::string_view axis, float value) {
    // Triggers range from 0 to 1, sticks from -1 to 1.
    const bool trigger = axis.ends_with("Trigger");
    pad_axes_[std::string(axis)] = clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

float Input::gamepad_axis(std::string_view axis) const {
    auto it = pad_axes_.find(axis);
    return it == pad_axes_.end() ? 0.0f : it->second;
}

Vec2 Input::gamepad_stick(std::string_view side) const {
    const std::string s(side);
    const Vec2 raw(gamepad_axis(s + "X"), gamepad_axis(s + "Y"));
    const float len = glm::length(raw);
    // The upper limit keeps the divisor 1 - dz at 0.05 or more.
    const float dz = clamp(gamepad_dead_zone, 0.0f, 0.95f);
    // Also catches a centred stick, whose zero length would otherwise be a divisor below.
    if (len <= dz) return Vec2(0);
    // Rescaled so the edge of the dead zone is 0 and full tilt still 1.
    const float scaled = std::min(1.0f, (len - dz) / (1 - dz));
    // The dead zone is measured on the length, so direction is kept. With a zone of 0.2, (0.6, 0)
    // gives (0.6 - 0.2) / 0.8 = 0.5, hence (0.5, 0); a corner reading of (1, 1) is cut to length
    // 1.
    return raw * (scaled / len);
}

float Input::gamepad_trigger(std::string_view side) const {
    const float v = gamepad_axis(std::string(side) + "Trigger");
    const float dz = clamp(trigger_dead_zone, 0.0f, 0.95f);
    // With a zone of 0.1, a pull of 0.55 reads as 0.5.
    return v <= dz ? 0.0f : (v - dz) / (1 - dz);
}

bool Input::get_mouse_button(int button) const { return get_key("Mouse" + std::to_string(button)); }
bool Input::get_mouse_button_down(int button) const {
    return get_key_down("Mouse" + std::to_string(button));
}
bool Input::get_mouse_button_up(int button) const {
    return get_key_up("Mouse" + std::to_string(button));
}

// The two named axes add keys to the analog value, then clamp: D with an axis of 0.5 makes 1.5 and
// returns 1, while A and D together cancel out. Other axes are returned as set, or 0 when unset.
float Input::get_axis(std::string_view axis) const {
    if (axis == "Horizontal") {
        float v = 0;
        if (get_key("D") || get_key("RightArrow")) v += 1;
        if (get_key("A") || get_key("LeftArrow")) v -= 1;
        if (auto it = axes_.find(axis); it != axes_.end()) v += it->second;
        return clamp(v, -1.0f, 1.0f);
    }
    if (axis == "Vertical") {
        float v = 0;
        if (get_key("W") || get_key("UpArrow")) v += 1;
        if (get_key("S") || get_key("DownArrow")) v -= 1;
        if (auto it = axes_.find(axis); it != axes_.end()) v += it->second;
        return clamp(v, -1.0f, 1.0f);
    }
    auto it = axes_.find(axis);
    return it == axes_.end() ? 0.0f : it->second;
}

} // namespace zk

namespace zk {

// Copies the pending side and leaves out held, down and up, which begin_frame derives.
InputSource Input::source() const {
    InputSource s;
    s.held = next_held_;
    s.pressed = pressed_;
    s.axes = next_axes_;
    s.pad_axes = pad_axes_;
    s.touches = next_touches_;
    s.mouse_position = mouse_position_;
    s.touch_in_use = touch_in_use;
    return s;
}

// Replaced keys, axes and touches show after the next begin_frame, which compares them with the
// keys held now; gamepad axes apply at once.
void Input::set_source(const InputSource& s) {
    next_held_ = s.held;
    pressed_ = s.pressed;
    next_axes_ = s.axes;
    pad_axes_ = s.pad_axes;
    next_touches_ = s.touches;
    mouse_position_ = s.mouse_position;
    touch_in_use = s.touch_in_use;
}

} // namespace zk

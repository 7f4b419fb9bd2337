/*
 * Turns a JSON input script into a list of events and feeds them to the engine's input as their
 * frame or time comes. Parsing checks every built-in key in full, which lets apply() unpack values
 * without testing them again. Keys outside the built-in set go to actions in a shared registry,
 * which must be registered before a script using them is parsed. apply() moves two cursors forward
 * only, so one script object serves one run, with frame and time never going back.
 */
#include "engine/sim/input_script.hpp"

#include "engine/content/content.hpp"
#include "engine/core/reflection.hpp"

#include <algorithm>
#include <climits>
#include <limits>

#include <fstream>
#include <map>
#include <sstream>

namespace zk {

namespace {

// Created on first use, so actions can be registered during static initialisation of other source
// files.
std::map<std::string, ScriptAction>& actions() {
    static std::map<std::string, ScriptAction> a;
    return a;
}

// Names must match exactly, including case; anything else gives no value, which check_event()
// reports.
std::optional<TouchPhase> phase_of(const std::string& s) {
    if (s == "Began") return TouchPhase::Began;
    if (s == "Moved") return TouchPhase::Moved;
    if (s == "Stationary") return TouchPhase::Stationary;
    if (s == "Ended") return TouchPhase::Ended;
    if (s == "Canceled") return TouchPhase::Canceled;
    return std::nullopt;
}

// A new built-in key needs an entry here, a check in check_event() and a branch in apply(). An
// action registered under one of these names is never reached from a script, because apply() tries
// the built-in branches first.
const std::vector<std::string> kInputKeys = {"frame", "time", "keys_down", "keys_up", "mouse_down", "mouse_up",
                                             "axes",  "mouse_position", "touches", "gamepad"};

// Returns the first problem found, or an empty text. The value given to a registered action is not
// checked here; the action reports its own errors when it runs.
std::string check_event(const nlohmann::json& e) {
    const RefResolver none;
    for (auto it = e.begin(); it != e.end(); ++it) {
        const std::string& k = it.key();
        if (std::find(kInputKeys.begin(), kInputKeys.end(), k) == kInputKeys.end() && !actions().count(k))
            return "unknown key '" + k + "'";
        if (k == "keys_down" || k == "keys_up") {
            if (!it->is_array()) return k + ": expected a list of key names";
            for (auto& key : *it)
                if (!key.is_string() || !Input::is_key_name(key.get<std::string>()))
                    return k + ": unknown key name " + key.dump();
        }
        if (k == "mouse_down" || k == "mouse_up") {
            if (!it->is_array()) return k + ": expected a list of button numbers";
            // Tests whether a number came back, not its value, so button 0 passes.
            for (auto& b : *it)
                if (!json_integer(b, 0, 6)) return k + ": expected button numbers 0..6";
        }
        // Axis names are free here, unlike key names and gamepad axes; only the values are
        // checked.
        if (k == "axes") {
            if (!it->is_object()) return "axes: expected {\"Mouse X\": value, ...}";
            for (auto a = it->begin(); a != it->end(); ++a)
                if (!json_float(*a))
                    return "axes: '" + a.key() + "' needs a number (in a float's range)";
        }
        if (k == "gamepad") {
            if (!it->is_object()) return "gamepad: expected {\"LeftX\": value, ...}";
            for (auto a = it->begin(); a != it->end(); ++a) {
                if (!Input::is_gamepad_axis_name(a.key()))
                    return "gamepad: unknown axis '" + a.key() +
                           "' (LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger)";
                if (!json_float(*a)) return "gamepad: '" + a.key() + "' needs a number (in a float's range)";
            }
        }
        // The decoded point is thrown away: this only proves the value readable, and apply() reads
        // the two numbers itself.
        if (k == "mouse_position") {
            Vec2 p;
            if (auto err = Codec<Vec2>::from_json(*it, p, none); !err.empty()) return "mouse_position: " + err;
        }
        if (k == "touches") {
            if (!it->is_array()) return "touches: expected a list";
            for (auto& t : *it) {
                // The order of the tests matters: indexing a const JSON object by a missing key is
                // undefined, so contains() must come first.
                if (!t.is_object() || !t.contains("phase") || !t["phase"].is_string() ||
                    !phase_of(t["phase"].get<std::string>()))
                    return "touches: each needs a \"phase\" (Began, Moved, Stationary, Ended, "
                           "Canceled)";
                // Bounded by int because apply() casts the id to one; 2147483648 is refused.
                if (t.contains("id") && !json_integer(t["id"], 0, std::numeric_limits<int>::max()))
                    return "touches: \"id\" needs a whole number 0.." +
                           std::to_string(std::numeric_limits<int>::max()) + ", found " +
                           t["id"].dump();
                Vec2 p;
                if (t.contains("position"))
                    if (auto err = Codec<Vec2>::from_json(t["position"], p, none); !err.empty())
                        return "touches: position: " + err;
                if (t.contains("delta"))
                    if (auto err = Codec<Vec2>::from_json(t["delta"], p, none); !err.empty())
                        return "touches: delta: " + err;
            }
        }
    }
    return {};
}

} // namespace

// Registering a key again replaces the earlier action.
bool register_script_action(const std::string& key, ScriptAction action) {
    actions()[key] = std::move(action);
    return true;
}

namespace {
// Holds a single observer, empty until one is set, so callers must test it before calling.
std::function<void(const std::string&, const nlohmann::json&)>& observer() {
    static std::function<void(const std::string&, const nlohmann::json&)> o;
    return o;
}
} // namespace

// Replaces the previous observer; passing an empty function turns observing off.
void set_script_action_observer(std::function<void(const std::string&, const nlohmann::json&)> o) {
    observer() = std::move(o);
}

// Runs one action directly, by key. Unlike apply(), it does not tell the observer.
std::string run_script_action(Engine& engine, const std::string& key, const nlohmann::json& value) {
    auto a = actions().find(key);
    if (a == actions().end()) return "unknown action '" + key + "'";
    return a->second(engine, value);
}

// Stops at the first bad event and returns its position as a path such as "/events/2/frame", so a
// script is taken whole or not at all.
std::variant<InputScript, ContentError> InputScript::parse(const std::string& text,
                                                           const std::string& label) {
    auto parsed = parse_json(text, label);
    if (auto* e = std::get_if<ContentError>(&parsed)) return *e;
    const nlohmann::json& j = std::get<nlohmann::json>(parsed);
    if (!j.is_object() || !j.contains("events") || !j["events"].is_array())
        return ContentError{label, "", "expected {\"events\": [...]}"};
    InputScript s;
    const auto& list = j["events"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        const std::string place = "/events/" + std::to_string(i);
        if (!e.is_object()) return ContentError{label, place, "expected an object"};
        Event ev;
        ev.place = place;
        ev.body = e;
        // "frame" wins when an event has both; its "time" is then neither checked nor used.
        if (e.contains("frame")) {
            // Accepts whole numbers from 0; -1 and 5.0 are both refused.
            if (!e["frame"].is_number_unsigned())
                return ContentError{label, place + "/frame",
                                    "expected a frame number, found " + e["frame"].dump()};
            ev.frame = e["frame"].get<unsigned long long>();
        } else if (e.contains("time")) {
            if (!e["time"].is_number() || e["time"].get<double>() < 0)
                return ContentError{label, place + "/time",
                                    "expected seconds (0 or more), found " + e["time"].dump()};
            ev.time = e["time"].get<double>();
        } else {
            return ContentError{label, place, "an event needs \"frame\" or \"time\""};
        }
        if (auto err = check_event(e); !err.empty()) return ContentError{label, place, err};
        s.events_.push_back(std::move(ev));
    }
    // Events are taken in frame (or time) order through a cursor each, so a long script
    // costs per frame only the events that are due, however many wait.
    for (size_t i = 0; i < s.events_.size(); ++i)
        (s.events_[i].frame ? s.by_frame_ : s.by_time_).push_back(i);
    // Sorts indices and leaves the events in place, so an index remains the event's position in
    // the file. Frames 30, 10, 30 give the order 1, 0, 2. Only events with a frame are in this
    // list, so the dereference holds.
    std::stable_sort(s.by_frame_.begin(), s.by_frame_.end(),
                     [&](size_t a, size_t b) { return *s.events_[a].frame < *s.events_[b].frame; });
    std::stable_sort(s.by_time_.begin(), s.by_time_.end(),
                     [&](size_t a, size_t b) { return *s.events_[a].time < *s.events_[b].time; });
    return s;
}

// The path doubles as the label, so parse errors name the file.
std::variant<InputScript, ContentError> InputScript::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return ContentError{path, "", "cannot read the file"};
    std::ostringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), path);
}

// Applies every event that has become due since the last call and returns the errors of the
// actions that failed. Call it before the tick that should see the input.
std::vector<std::string> InputScript::apply(Engine& engine, unsigned long long frame, double t) {
    std::vector<std::string> errors;
    Input& in = engine.input;
    std::vector<size_t> due;
    // Takes earlier frames as well as the current one, so an event for frame 0 is applied on the
    // harness's first call, which is for frame 1.
    for (; next_frame_ < by_frame_.size() && *events_[by_frame_[next_frame_]].frame <= frame;
         ++next_frame_)
        due.push_back(by_frame_[next_frame_]);
    // The small allowance covers rounding in the caller's time: an event at 0.5 seconds would slip
    // a frame if the product came out a hair lower.
    for (; next_time_ < by_time_.size() && *events_[by_time_[next_time_]].time <= t + 1e-9;
         ++next_time_)
        due.push_back(by_time_[next_time_]);
    // Merges the two lists: if event 4 is due by frame and event 1 by time, 1 goes first.
    std::sort(due.begin(), due.end()); // events due together apply in the file's order
    for (size_t index : due) {
        const Event& ev = events_[index];
        const auto& e = ev.body;
        // nlohmann::json iterates keys alphabetically, not as written. "keys_down" therefore runs
        // before "keys_up", and a key named in both ends the event released.
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            if (k == "frame" || k == "time") continue;
            if (k == "keys_down")
                for (auto& key : *it) in.set_key(key.get<std::string>(), true);
            else if (k == "keys_up")
                for (auto& key : *it) in.set_key(key.get<std::string>(), false);
            else if (k == "mouse_down")
                for (auto& b : *it) in.set_mouse_button(b.get<int>(), true);
            else if (k == "mouse_up")
                for (auto& b : *it) in.set_mouse_button(b.get<int>(), false);
            else if (k == "axes")
                for (auto a = it->begin(); a != it->end(); ++a)
                    in.set_axis(a.key(), *json_float(*a));
            else if (k == "gamepad")
                for (auto a = it->begin(); a != it->end(); ++a) in.set_gamepad_axis(a.key(), *json_float(*a));
            else if (k == "mouse_position")
                in.set_mouse_position({*json_float((*it)[0]), *json_float((*it)[1])});
            else if (k == "touches") {
                // Collects the whole list and hands it over in one call. A touch without an "id"
                // gets finger 0, so simultaneous touches need their own ids to be told apart.
                std::vector<Touch> touches;
                for (auto& tj : *it) {
                    Touch touch;
                    touch.finger_id = tj.contains("id")
                                          ? static_cast<int>(*json_integer(tj["id"], 0, INT_MAX))
                                          : 0;
                    touch.phase = *phase_of(tj["phase"].get<std::string>());
                    if (tj.contains("position"))
                        touch.position = {*json_float(tj["position"][0]),
                                          *json_float(tj["position"][1])};
                    if (tj.contains("delta"))
                        touch.delta_position = {*json_float(tj["delta"][0]),
                                                *json_float(tj["delta"][1])};
                    touches.push_back(touch);
                }
                in.set_touches(std::move(touches));
                // Set even for an empty list, and not cleared again by the script.
                in.touch_in_use = true;
            } else if (auto a = actions().find(k); a != actions().end()) {
                // The observer is told before the action runs, so it also hears of actions that
                // then fail.
                if (observer()) observer()(k, *it);
                // A failure is noted with the event's place, and the remaining keys and events
                // still run.
                if (auto err = a->second(engine, *it); !err.empty()) errors.push_back(ev.place + ": " + err);
            }
        }
    }
    return errors;
}

} // namespace zk

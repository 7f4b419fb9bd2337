/*
 * Reads a JSON list of timed events and plays them into the engine's Input. load passes the file's
 * text to parse, which runs check_event on each event before keeping it; apply relies on those
 * checks and reads most values without testing their types again. Each event fires once, on the
 * first applied frame at which it is due. Keys that are not built-in input go to a shared action
 * table, which must be filled before a script using them is parsed.
 */
#include "engine/sim/input_script.hpp"

#include "engine/core/reflection.hpp"

#include <fstream>
#include <map>
#include <sstream>

namespace zk {

namespace {

// Built on first use, so register_script_action works from static initialisers in other files
// regardless of their order.
std::map<std::string, ScriptAction>& actions() {
    static std::map<std::string, ScriptAction> a;
    return a;
}

// Matching is case-sensitive. An unknown name gives nullopt, which check_event turns into an
// error, so apply can dereference the result directly.
std::optional<TouchPhase> phase_of(const std::string& s) {
    if (s == "Began") return TouchPhase::Began;
    if (s == "Moved") return TouchPhase::Moved;
    if (s == "Stationary") return TouchPhase::Stationary;
    if (s == "Ended") return TouchPhase::Ended;
    if (s == "Canceled") return TouchPhase::Canceled;
    return std::nullopt;
}

const std::vector<std::string> kInputKeys = {"frame", "time", "keys_down", "keys_up", "mouse_down", "mouse_up",
                                             "axes",  "mouse_position", "touches"};

// Returns the first problem found, or an empty string. For a registered action only the key is
// checked; its value is left for the action to judge when it runs.
std::string check_event(const nlohmann::json& e) {
    // A Vec2 holds no object references, so an empty resolver is enough for the codec.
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
            // The type test comes first, since get<int> throws on a value that is not a number.
            // 1.5 and 7 are both refused.
            for (auto& b : *it)
                if (!b.is_number_integer() || b.get<int>() < 0 || b.get<int>() > 6)
                    return k + ": expected button numbers 0..6";
        }
        if (k == "axes") {
            if (!it->is_object()) return "axes: expected {\"Mouse X\": value, ...}";
            for (auto a = it->begin(); a != it->end(); ++a)
                if (!a->is_number()) return "axes: '" + a.key() + "' needs a number";
        }
        if (k == "mouse_position") {
            // Only the error text matters here. The decoded vector is dropped, and apply reads the
            // two numbers from the JSON again.
            Vec2 p;
            if (auto err = Codec<Vec2>::from_json(*it, p, none); !err.empty()) return "mouse_position: " + err;
        }
        if (k == "touches") {
            if (!it->is_array()) return "touches: expected a list";
            for (auto& t : *it) {
                // The order of these tests matters: `[]` on a const JSON object requires the key
                // to exist, so contains must succeed before "phase" is read.
                if (!t.is_object() || !t.contains("phase") || !t["phase"].is_string() ||
                    !phase_of(t["phase"].get<std::string>()))
                    return "touches: each needs a \"phase\" (Began, Moved, Stationary, Ended, Canceled)";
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

bool register_script_action(const std::string& key, ScriptAction action) {
    // Registering a key again replaces the earlier action. The constant true lets a caller
    // register by initialising a static variable.
    actions()[key] = std::move(action);
    return true;
}

std::variant<InputScript, ContentError> InputScript::parse(const std::string& text, const std::string& label) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        return ContentError{label, "byte " + std::to_string(e.byte), std::string("bad JSON: ") + e.what()};
    }
    if (!j.is_object() || !j.contains("events") || !j["events"].is_array())
        return ContentError{label, "", "expected {\"events\": [...]}"};
    InputScript s;
    const auto& list = j["events"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        const std::string place = "/events/" + std::to_string(i);
        if (!e.is_object()) return ContentError{label, place, "expected an object"};
        Event ev;
        // Kept with the event, for example "/events/3", so that an action failing during the run
        // can be traced to its place in the script.
        ev.place = place;
        ev.body = e;
        // "frame" wins when both are given, and "time" is then not looked at. Just one of the two
        // optionals gets set, which apply counts on when it picks between them. Negative or
        // fractional frame numbers are refused; 0 is accepted and falls due on frame 1.
        if (e.contains("frame")) {
            if (!e["frame"].is_number_unsigned()) return ContentError{label, place + "/frame", "expected a frame number"};
            ev.frame = e["frame"].get<unsigned long long>();
        } else if (e.contains("time")) {
            if (!e["time"].is_number()) return ContentError{label, place + "/time", "expected seconds"};
            ev.time = e["time"].get<double>();
        } else {
            return ContentError{label, place, "an event needs \"frame\" or \"time\""};
        }
        if (auto err = check_event(e); !err.empty()) return ContentError{label, place, err};
        s.events_.push_back(std::move(ev));
    }
    return s;
}

std::variant<InputScript, ContentError> InputScript::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return ContentError{path, "", "cannot read the file"};
    std::ostringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), path);
}

std::vector<std::string> InputScript::apply(Engine& engine, unsigned long long frame, double t) {
    std::vector<std::string> errors;
    Input& in = engine.input;
    for (auto& ev : events_) {
        if (ev.done) continue;
        // Compares with <= so an event whose exact moment falls between frames fires on the next
        // one. The 1e-9 absorbs rounding in the frame's start time: at 1/120, an event at 1.5
        // belongs to frame 181, and a start computed a hair below 1.5 would otherwise push it to
        // 182.
        const bool due = ev.frame ? *ev.frame <= frame : *ev.time <= t + 1e-9;
        if (!due) continue;
        // Marked before its keys are applied, so an event with a failing action is not tried again
        // on the next frame.
        ev.done = true;
        const auto& e = ev.body;
        // nlohmann::json iterates object keys in sorted order, not in the order written.
        // "keys_down" therefore comes before "keys_up", and a key listed in both ends the event
        // released. Separate events due on the same frame apply in script order.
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
                for (auto a = it->begin(); a != it->end(); ++a) in.set_axis(a.key(), a->get<float>());
            else if (k == "mouse_position")
                in.set_mouse_position({(*it)[0].get<float>(), (*it)[1].get<float>()});
            else if (k == "touches") {
                // The event's touches are gathered first and handed over as one list. A touch
                // without "id" gets 0, and one without "position" or "delta" keeps the defaults of
                // Touch.
                std::vector<Touch> touches;
                for (auto& tj : *it) {
                    Touch touch;
                    touch.finger_id = tj.value("id", 0);
                    touch.phase = *phase_of(tj["phase"].get<std::string>());
                    if (tj.contains("position")) touch.position = {tj["position"][0].get<float>(), tj["position"][1].get<float>()};
                    if (tj.contains("delta")) touch.delta_position = {tj["delta"][0].get<float>(), tj["delta"][1].get<float>()};
                    touches.push_back(touch);
                }
                in.set_touches(std::move(touches));
            } else if (auto a = actions().find(k); a != actions().end()) {
                // An error is collected and the remaining keys and events still run.
                if (auto err = a->second(engine, *it); !err.empty()) errors.push_back(ev.place + ": " + err);
            }
        }
    }
    return errors;
}

} // namespace zk

#pragma once
// A scripted input source: a JSON file of timed events that drives Input exactly as a
// device would. Format (README, "Input scripts"):
//
//   {"events": [
//     {"frame": 1,   "keys_down": ["W"]},
//     {"time": 1.5,  "keys_up": ["W"], "mouse_down": [0]},
//     {"frame": 200, "axes": {"Mouse X": 2.5}, "mouse_position": [640, 360]},
//     {"frame": 210, "touches": [{"id": 0, "phase": "Began", "position": [100, 80]}]}
//   ]}
//
// "frame" is the frame the event applies to (the first frame is 1); "time" applies it
// to the first frame whose start is at or after that many seconds of run time. Held
// keys and buttons stay held until released; axes and touches last one frame.
// Other keys name script actions registered by engine modules (the UI adds "click").

#include "engine/content/content_error.hpp"
#include "engine/core/engine.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zk {

/// Applies one script action's value; returns an error text, empty on success.
using ScriptAction = std::function<std::string(Engine&, const nlohmann::json&)>;
/// Adds a script action by key; engine modules call this from a static initialiser.
bool register_script_action(const std::string& key, ScriptAction action);
/// Runs a registered action (a replay plays recorded ones back); the error text, empty
/// on success.
std::string run_script_action(Engine& engine, const std::string& key, const nlohmann::json& value);
/// Told of every script action an input script runs (the replay recorder listens);
/// empty: nobody.
void set_script_action_observer(std::function<void(const std::string& key, const nlohmann::json& value)> observer);

class InputScript {
public:
    /// Parses a script; `label` names it in errors.
    static std::variant<InputScript, ContentError> parse(const std::string& text, const std::string& label);
    static std::variant<InputScript, ContentError> load(const std::string& path);

    /// Feeds the events due for frame `frame` (starting at run time `t`) into the engine.
    /// Returns errors of actions that failed.
    std::vector<std::string> apply(Engine& engine, unsigned long long frame, double t);

private:
    struct Event {
        std::optional<unsigned long long> frame;
        std::optional<double> time;
        nlohmann::json body;
        std::string place;
    };
    std::vector<Event> events_;
    std::vector<size_t> by_frame_, by_time_; // indexes into events_, in due order
    size_t next_frame_ = 0, next_time_ = 0;  // the first of each not yet applied
};

} // namespace zk

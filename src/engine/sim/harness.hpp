#pragma once
// The simulation harness: loads a scene, applies field overrides, plays an input
// script at a fixed frame time and prints what happened as JSON. The same seed and
// script give byte-identical output.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace zk {

class Engine;

struct SimOptions {
    std::filesystem::path content_dir;
    std::string scene;
    std::vector<std::string> sets;  // "path=value"
    std::vector<std::string> dumps; // value paths
    std::string script;             // input script file
    long long frames = 0;           // run this many frames...
    double seconds = 0;             // ...or this many seconds (frames wins when both)
    double frame_time = 1.0 / 120.0;
    unsigned long long seed = 1;
    long long dump_every = 0; // also dump every K frames
    bool dump_gui = false;
    bool pretty = false;
    /// Profile store file; empty: a throwaway file, so a run never touches a real profile.
    std::string profile;
    /// Records the battle played into this replay file (written when it ends or the run does).
    std::string record;
    /// Plays this replay file back instead of a scene and a script; the report tells
    /// whether the battle ended in the state hash the file holds.
    std::string replay;
    /// Engine language name ("English", "ChineseSimplified", ...); empty: the device's.
    std::string language;
};

/// Per-frame hook a module can add to the report (the UI adds its drawing-pass calls).
struct SimExtension {
    /// Called after each frame; may append entries to the report's event list.
    std::function<void(Engine&, const SimOptions&, nlohmann::json& events)> after_frame;
};
bool register_sim_extension(SimExtension ext);

/// Most frames one run may take (about a day of game time at the default frame time).
constexpr unsigned long long kMaxSimFrames = 10000000;

/// The frames a run takes, checking the frame count, seconds and frame time (finite,
/// in range); an error text when one is not.
std::string check_run_length(const SimOptions& options, unsigned long long& frames);
/// A --set value: JSON when it parses, else the text as a string (which must be UTF-8);
/// an error text for JSON the game refuses (a number too large, too deep).
std::variant<nlohmann::json, std::string> parse_set_value(const std::string& text);
/// Applies one --set "path=value" to the running scene; empty on success, else the error.
std::string apply_set(Engine& engine, const std::string& path_and_value);

/// The state the harness hashes: every live object's path, activity and world pose
/// (position, rotation, scale), every component's fields (hit points among them) and
/// every run-wide static value, in creation order.
/// `battle_only` leaves out the fields that count drawing and the run-wide values only
/// the picture reads (a replay recorded in the window and played headless compares the
/// battle only).
nlohmann::json state_of(Engine& engine, bool battle_only = false);
/// A 64-bit hash (16 hex digits) of state_of(): equal for equal states, so two runs
/// are compared, and a behaviour change shows, by one line. The report prints it.
std::string state_hash(Engine& engine, bool battle_only = false);

/// Runs the harness; writes the JSON report to `out` and errors to `err`. Returns the
/// process exit code (0 ok, 1 run failed, 2 bad arguments).
int run_sim(const SimOptions& options, std::ostream& out, std::ostream& err);

/// Prints the scene table: name, build index, file.
int list_scenes(const std::filesystem::path& content_dir, std::ostream& out, std::ostream& err);

} // namespace zk

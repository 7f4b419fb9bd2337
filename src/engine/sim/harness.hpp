#pragma once
// The simulation harness: loads a scene, applies field overrides, plays an input
// script at a fixed frame time and prints what happened as JSON. The same seed and
// script give byte-identical output.

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace zk {

class Engine;

struct SimOptions {
    std::filesystem::path content_dir;
    std::string scene;
    std::vector<std::string> sets;  // "path=value"
    std::vector<std::string> dumps; // value paths
    std::string script;             // input script file
    unsigned long long frames = 0;  // run this many frames...
    double seconds = 0;             // ...or this many seconds (frames wins when both)
    double frame_time = 1.0 / 120.0;
    unsigned long long seed = 1;
    unsigned long long dump_every = 0; // also dump every K frames
    bool dump_gui = false;
    bool pretty = false;
    /// Profile store file; empty: a throwaway file, so a run never touches a real profile.
    std::string profile;
    /// Engine language name ("English", "ChineseSimplified", ...); empty: the device's.
    std::string language;
};

/// Per-frame hook a module can add to the report (the UI adds its drawing-pass calls).
struct SimExtension {
    /// Called after each frame; may append entries to the report's event list.
    std::function<void(Engine&, const SimOptions&, nlohmann::json& events)> after_frame;
};
bool register_sim_extension(SimExtension ext);

/// Runs the harness; writes the JSON report to `out` and errors to `err`. Returns the
/// process exit code (0 ok, 1 run failed, 2 bad arguments).
int run_sim(const SimOptions& options, std::ostream& out, std::ostream& err);

/// Prints the scene table: name, build index, file.
int list_scenes(const std::filesystem::path& content_dir, std::ostream& out, std::ostream& err);

} // namespace zk

// The UI's harness hooks: input-script actions on widgets by name, and the drawing
// pass in the report (--dump-gui). The action formats are in docs/input-script-ui.md.

#include "engine/core/reflection.hpp"
#include "engine/sim/harness.hpp"
#include "engine/sim/input_script.hpp"
#include "engine/ui/ui_system.hpp"

#include <nlohmann/json.hpp>

namespace zk {

namespace {

using nlohmann::json;

/// The widget names of a value: "Name", ["A", "B"] or {"name": "Name"}.
std::string names_of(const json& v, std::vector<std::string>& out) {
    // Names are appended to `out` and an empty string means success, the convention the actions
    // below share. An empty list also succeeds, leaving the caller with nothing to do.
    if (v.is_string()) {
        out.push_back(v.get<std::string>());
    } else if (v.is_array()) {
        for (const auto& e : v) {
            // Names ahead of the bad element are already in `out` here, so a caller must drop the
            // list on an error, as both callers do.
            if (!e.is_string()) return "expected widget names, found " + e.dump();
            out.push_back(e.get<std::string>());
        }
    } else if (v.is_object() && v.contains("name") && v["name"].is_string()) {
        out.push_back(v["name"].get<std::string>());
    } else {
        return "expected a widget name, a list of names or {\"name\": ...}, found " + v.dump();
    }
    return {};
}

// `out` is written only once both elements have passed, so a failed read leaves it as it was.
bool read_vec2(const json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !json_float(v[0]) || !json_float(v[1])) return false;
    out = {*json_float(v[0]), *json_float(v[1])};
    return true;
}

using Each = std::string (UiSystem::*)(const std::string&);

// The returned action keeps the `verb` pointer, not a copy of the text, so pass a string literal
// or something else that outlives the action.
ScriptAction by_name(const char* verb, Each each) {
    return [verb, each](Engine& engine, const json& v) -> std::string {
        std::vector<std::string> names;
        if (auto e = names_of(v, names); !e.empty()) return std::string(verb) + ": " + e;
        UiSystem& ui = engine.subsystem<UiSystem>();
        // The whole list was parsed first, so a malformed one acts on no widget. A failure in this
        // loop stops it, but names before it have already been acted on: if B fails in ["A", "B",
        // "C"], A is done and C is not tried.
        for (const auto& n : names)
            if (auto e = (ui.*each)(n); !e.empty()) return std::string(verb) + ": " + e;
        return {};
    };
}

std::string click(Engine& engine, const json& v) {
    UiSystem& ui = engine.subsystem<UiSystem>();
    if (v.is_object() && v.contains("gui")) {
        if (!v["gui"].is_string()) return "click: \"gui\" needs a button label";
        ui.script_gui_click(v["gui"].get<std::string>());
        return {};
    }
    std::vector<std::string> names;
    if (auto e = names_of(v, names); !e.empty()) return "click: " + e;
    for (const auto& n : names) {
        // A name that is no widget may be the label of an immediate-mode button.
        if (!ui.find_widget(n) && ui.gui_label_drawn(n)) {
            ui.script_gui_click(n);
            continue;
        }
        // Also reached by a name that is neither a widget nor a drawn label, so the error for an
        // unknown name comes from script_click.
        if (auto e = ui.script_click(n); !e.empty()) return "click: " + e;
    }
    return {};
}

std::string drag(Engine& engine, const json& v) {
    if (!v.is_object() || !v.contains("name") || !v["name"].is_string())
        return "drag: expected {\"name\": ..., \"delta\": [x, y]} or {\"name\": ..., \"path\": [[x, y], ...]}";
    const std::string name = v["name"].get<std::string>();
    const bool release = v.value("release", false);
    UiSystem& ui = engine.subsystem<UiSystem>();
    std::string err;
    // When both keys are given, "path" wins and "delta" is not read.
    if (v.contains("path")) {
        std::vector<Vec2> path;
        if (!v["path"].is_array()) return "drag: \"path\" needs a list of [x, y] offsets";
        for (const auto& p : v["path"]) {
            Vec2 q;
            if (!read_vec2(p, q)) return "drag: \"path\" needs a list of [x, y] offsets, found " + p.dump();
            path.push_back(q);
        }
        err = ui.script_drag_path(name, path, release);
    } else if (v.contains("delta")) {
        Vec2 d;
        if (!read_vec2(v["delta"], d)) return "drag: \"delta\" needs [x, y] pixels";
        // Taken as json, not int, because a conversion to int would cut 2.5 down to 2 before
        // json_integer could check it. A missing key counts as 1 frame.
        const json frames = v.value("frames", json(1));
        const auto n = json_integer(frames, 1, 1000000);
        if (!n) return "drag: \"frames\" needs a whole number 1..1000000";
        err = ui.script_drag(name, d, static_cast<int>(*n), release);
    } else {
        return "drag: needs \"delta\" or \"path\"";
    }
    // Success has to stay an empty string; prefixing it regardless would turn it into the error
    // "drag: ".
    return err.empty() ? err : "drag: " + err;
}

std::string type(Engine& engine, const json& v) {
    if (!v.is_object() || !v.contains("name") || !v["name"].is_string() || !v.contains("text") || !v["text"].is_string())
        return "type: expected {\"name\": \"Field\", \"text\": \"...\"}";
    auto e = engine.subsystem<UiSystem>().script_type(v["name"].get<std::string>(), v["text"].get<std::string>(),
                                                    v.value("clear", false), v.value("submit", false));
    return e.empty() ? e : "type: " + e;
}

void dump_gui(Engine& engine, const SimOptions& o, json& events) {
    if (!o.dump_gui) return;
    // Looks the subsystem up without asking for it to exist, hence the null test; a run without UI
    // simply reports nothing.
    const UiSystem* ui = engine.find_subsystem<UiSystem>();
    if (!ui || ui->gui_draw_list().calls.empty()) return;
    events.push_back({{"frame", engine.time.frame_count}, {"time", engine.time.time},
                      {"gui", draw_list_json(ui->gui_draw_list())}});
}

// The initialiser runs during static initialisation, before main, which is what registers the
// actions. The registries must therefore be usable that early, and the variable itself is never
// read.
[[maybe_unused]] const bool registered = [] {
    register_script_action("click", click);
    register_script_action("press", by_name("press", &UiSystem::script_press));
    register_script_action("release", by_name("release", &UiSystem::script_release));
    register_script_action("drag", drag);
    register_script_action("type", type);
    register_sim_extension({dump_gui});
    return true;
}();

} // namespace

} // namespace zk

#include "engine/sim/harness.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scoped_env.hpp"
#include "engine/sim/input_script.hpp"
#include "engine/sim/value_path.hpp"
#include "engine/web/url_opener.hpp"
#include "engine/web/web_client.hpp"

#include <cmath>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>

namespace zk {

using nlohmann::json;

namespace {

std::vector<SimExtension>& extensions() {
    static std::vector<SimExtension> e;
    return e;
}

/// A --set value: JSON when it parses, else the text as a string.
json parse_value(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::parse_error&) {
        return text;
    }
}

/// A fresh folder for a throwaway profile, removed with the object.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("zolvek-sim-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

json dump_values(Engine& engine, const SimOptions& o, std::vector<std::string>& errors) {
    json values = json::object();
    for (const auto& path : o.dumps) {
        auto v = read_value(engine, path);
        if (auto* e = std::get_if<std::string>(&v)) {
            errors.push_back(*e);
            values[path] = nullptr;
        } else {
            values[path] = std::get<json>(v);
        }
    }
    return values;
}

} // namespace

bool register_sim_extension(SimExtension ext) {
    extensions().push_back(std::move(ext));
    return true;
}

int list_scenes(const std::filesystem::path& content_dir, std::ostream& out, std::ostream& err) {
    Content content(content_dir);
    if (content.table_error()) {
        err << content.table_error()->text() << "\n";
        return 1;
    }
    json list = json::array();
    for (const auto& s : content.scenes())
        list.push_back({{"name", s.name}, {"build_index", s.build_index}, {"file", "scenes/" + s.file}});
    out << json{{"scenes", list}}.dump(2) << "\n";
    return 0;
}

int run_sim(const SimOptions& o, std::ostream& out, std::ostream& err) {
    if (o.frame_time <= 0) {
        err << "sim: the frame time must be positive\n";
        return 2;
    }
    unsigned long long frames = o.frames;
    if (frames == 0 && o.seconds > 0) frames = static_cast<unsigned long long>(std::llround(o.seconds / o.frame_time));

    std::optional<InputScript> script;
    if (!o.script.empty()) {
        auto s = InputScript::load(o.script);
        if (auto* e = std::get_if<ContentError>(&s)) {
            err << "sim: " << e->text() << "\n";
            return 2;
        }
        script = std::move(std::get<InputScript>(s));
    }

    std::optional<ScratchDir> scratch;
    if (o.profile.empty()) scratch.emplace();
    const ScopedEnv profile("ZOLVEK_PROFILE", o.profile.empty() ? (scratch->path() / "profile.sqlite").string() : o.profile);
    std::optional<ScopedEnv> language;
    if (!o.language.empty()) language.emplace("ZOLVEK_LANGUAGE", o.language);

    set_console_log(false);
    // Links are recorded (and logged), never opened in a browser, during a run.
    set_url_opener(std::make_shared<RecordingUrlOpener>());
    Engine engine(EngineConfig{o.content_dir, o.seed, true});
    // Web replies arrive in the frame after their request, however fast the machine,
    // so the report does not depend on the service's speed.
    engine.subsystem<WebSubsystem>().wait_for_replies = true;
    json events = json::array();
    engine.on_event = [&events](const EngineEvent& e) {
        json j{{"frame", e.frame}, {"time", e.time}};
        switch (e.kind) {
        case EngineEvent::Kind::Scene: j["scene"] = e.text; break;
        case EngineEvent::Kind::Quit: j["quit"] = true; break;
        case EngineEvent::Kind::Log:
            j[e.level == LogLevel::Error ? "error" : e.level == LogLevel::Warning ? "warning" : "log"] = e.text;
            break;
        }
        events.push_back(std::move(j));
    };

    if (engine.content().table_error()) {
        err << "sim: " << engine.content().table_error()->text() << "\n";
        return 1;
    }
    const std::string scene = o.scene.empty() && engine.content().scene_at(0) ? engine.content().scene_at(0)->name : o.scene;
    if (auto e = engine.load_scene_now(scene)) {
        err << "sim: " << e->text() << "\n";
        return 1;
    }
    for (const auto& s : o.sets) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos) {
            err << "sim: --set needs path=value, got '" << s << "'\n";
            return 2;
        }
        if (auto e = write_value(engine, s.substr(0, eq), parse_value(s.substr(eq + 1))); !e.empty()) {
            err << "sim: --set " << e << "\n";
            return 2;
        }
    }
    std::vector<std::string> dump_errors;
    dump_values(engine, o, dump_errors); // check the paths before running
    if (!dump_errors.empty()) {
        for (auto& e : dump_errors) err << "sim: --dump " << e << "\n";
        return 2;
    }

    json dumps = json::array();
    std::vector<std::string> script_errors;
    for (unsigned long long f = 1; f <= frames && !engine.quit_requested(); ++f) {
        const double run_time = static_cast<double>(f - 1) * o.frame_time;
        if (script)
            for (auto& e : script->apply(engine, f, run_time)) engine.emit_log(LogLevel::Error, "input script: " + e);
        engine.tick(static_cast<float>(o.frame_time));
        for (auto& ext : extensions())
            if (ext.after_frame) ext.after_frame(engine, o, events);
        if (o.dump_every > 0 && f % o.dump_every == 0 && f != frames && !o.dumps.empty()) {
            std::vector<std::string> ignored;
            dumps.push_back({{"frame", f}, {"time", engine.time.time}, {"values", dump_values(engine, o, ignored)}});
        }
    }
    if (!o.dumps.empty()) {
        std::vector<std::string> ignored;
        dumps.push_back({{"frame", engine.time.frame_count},
                         {"time", engine.time.time},
                         {"values", dump_values(engine, o, ignored)}});
    }
    json report{{"scene", scene},
                {"seed", o.seed},
                {"frame_time", o.frame_time},
                {"frames", engine.time.frame_count},
                {"events", events},
                {"dumps", dumps}};
    out << (o.pretty ? report.dump(2) : report.dump()) << "\n";
    return 0;
}

} // namespace zk

/*
 * Plays a scene for a bounded number of equal time steps and writes one JSON report of the events,
 * requested values and final state hash. run_sim() checks its options and input script first, then
 * sets the environment, builds the engine, loads the scene and applies the overrides; only then
 * does it tick. Each frame takes script input, the recorder, the engine tick and the registered
 * extensions in that order. A replay file takes a separate path, where ReplayPlayer drives the
 * frames and supplies the hash to compare. Both paths gather events through a handler on the
 * engine and keep problems on the error stream, apart from the report.
 */
#include "engine/sim/harness.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/scoped_env.hpp"
#include "engine/sim/input_script.hpp"
#include "engine/sim/replay.hpp"
#include "engine/sim/value_path.hpp"
#include "engine/web/url_opener.hpp"
#include "engine/web/web_client.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zk {

using nlohmann::json;

namespace {

// Built on first use, so a registration made while another source file's statics are being
// initialised finds the list ready.
std::vector<SimExtension>& extensions() {
    static std::vector<SimExtension> e;
    return e;
}

// Folder names are this prefix, the process id, a dash and random digits.
// sweep_dead_scratch_dirs() reads the id back out of the name, so the two must change together.
constexpr const char* kScratchPrefix = "zolvek-sim-";

/// Removes throwaway folders left by harness runs that were killed (their process is
/// gone), so even a killed run's folder does not stay for long.
void sweep_dead_scratch_dirs(const std::filesystem::path& tmp) {
    // With the error_code forms, a temp folder that cannot be listed ends the sweep instead of
    // throwing into the run.
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(tmp, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) continue;
        const std::string rest = name.substr(std::string(kScratchPrefix).size());
        // For "zolvek-sim-4321-9876" the rest is "4321-9876", the dash is at 4 and the id is 4321.
        // A name with no dash, or nothing before it, is left alone.
        const size_t dash = rest.find('-');
        if (dash == std::string::npos || dash == 0) continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // Signal 0 sends nothing and only asks whether the process exists. A refusal for lack of
        // permission still means it is alive, so only ESRCH allows removal. Ids of 0 or less are
        // skipped first, because kill() takes those as process groups; text that is not a number
        // also parses to 0.
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        // A separate code from the loop's own: a folder that cannot be removed must not end the
        // sweep.
        std::error_code rm;
        std::filesystem::remove_all(it->path(), rm);
    }
}

/// A fresh folder for a throwaway profile, removed with the object.
class ScratchDir {
public:
    // The process id marks the folder as in use for other runs' sweeps, and the random part keeps
    // two folders of one process apart. A failure to find the temp folder or create this one
    // throws.
    ScratchDir() {
        std::random_device rd;
        const auto tmp = std::filesystem::temp_directory_path();
        sweep_dead_scratch_dirs(tmp);
        path_ = tmp / (kScratchPrefix + std::to_string(::getpid()) + "-" + std::to_string(rd()) +
                       std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    // Uses the non-throwing removal, since an exception leaving a destructor would end the
    // program.
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads each requested path into an object keyed by that path. A path that fails gives null and
// adds its error to `errors`, so the key stays in the report and the caller decides whether the
// failure matters.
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

// Tries JSON first: 5 becomes a number, true a boolean, and hello, which is no JSON, the string
// "hello". Only a syntax error leads to the string fallback; JSON refused for another reason is
// returned as an error.
std::variant<json, std::string> parse_set_value(const std::string& text) {
    auto parsed = parse_json(text, "the value");
    if (auto* j = std::get_if<json>(&parsed)) return std::move(*j);
    const ContentError& e = std::get<ContentError>(parsed);
    if (!is_json_syntax_error(e)) return e.place.empty() ? e.message : e.place + ": " + e.message;
    if (auto at = first_invalid_utf8(text))
        return "the text is not valid UTF-8 (byte " + std::to_string(*at) + ")";
    // The json wrapper matters: a bare std::string would select the variant's error alternative.
    return json(text);
}

std::string apply_set(Engine& engine, const std::string& path_and_value) {
    // Splits at the first '=', so a value may contain more of them but a path may not: "a=b=c"
    // sets a to "b=c".
    const size_t eq = path_and_value.find('=');
    if (eq == std::string::npos) return "needs path=value, got '" + path_and_value + "'";
    auto value = parse_set_value(path_and_value.substr(eq + 1));
    if (auto* e = std::get_if<std::string>(&value))
        return "'" + path_and_value.substr(0, eq) + "': " + *e;
    return write_value(engine, path_and_value.substr(0, eq), std::get<json>(value));
}

// `frames` is written only on success; on an error the caller's value is untouched.
std::string check_run_length(const SimOptions& o, unsigned long long& frames) {
    // The finite test is needed because NaN compares false with everything and would pass both
    // range tests.
    if (!std::isfinite(o.frame_time) || o.frame_time <= 0 || o.frame_time > 1)
        return "the frame time must be more than 0 and at most 1 second";
    if (o.frames < 0) return "--frames must be 0 or more";
    if (o.dump_every < 0) return "--dump-every must be 0 or more";
    if (!std::isfinite(o.seconds) || o.seconds < 0)
        return "--seconds must be a finite number, 0 or more";
    // Rounding keeps a quotient just under a whole number from losing a frame: 2 seconds at 1/120
    // gives 240. With neither a frame count nor seconds the run has 0 frames.
    const double wanted =
        o.frames > 0 ? static_cast<double>(o.frames) : std::round(o.seconds / o.frame_time);
    // Compared as a double before the cast below, because converting a double too large for the
    // integer type is undefined. An infinite quotient is caught here too.
    if (wanted > static_cast<double>(kMaxSimFrames))
        return "the run would take more than " + std::to_string(kMaxSimFrames) + " frames";
    frames = static_cast<unsigned long long>(wanted);
    return {};
}

// Everything put in here feeds state_hash(), so adding, renaming or reordering a value changes the
// hashes of otherwise equal runs.
json state_of(Engine& engine, bool battle_only) {
    json objects = json::array();
    for (const auto& go : engine.objects()) {
        // Objects and components already marked destroyed can still be in the engine's lists; they
        // are not part of the live state.
        if (go->destroyed()) continue;
        const Transform& t = go->transform();
        const Vec3 p = t.position(), sc = t.lossy_scale();
        const Quat q = t.rotation();
        json comps = json::array();
        for (const auto& c : go->components()) {
            if (c->destroyed()) continue;
            const TypeInfo& type = TypeRegistry::instance().of(*c);
            json fields = json::object();
            for (const FieldInfo* f : type.all_fields())
                if (!battle_only || !f->drawing_only) fields[f->name] = f->get(*c);
            comps.push_back(
                {{"type", type.name}, {"enabled", c->enabled()}, {"fields", std::move(fields)}});
        }
        objects.push_back({{"path", go->path()},
                           {"active", go->active_in_hierarchy()},
                           {"pose", {p.x, p.y, p.z, q.x, q.y, q.z, q.w, sc.x, sc.y, sc.z}},
                           {"components", std::move(comps)}});
    }
    json statics = json::object();
    // Entries without a getter are skipped. Calling a getter may load data and log, which is why
    // run_sim() detaches its event handler before hashing.
    for (const auto& [name, info] : StaticRegistry::instance().all())
        if (info.get && (!battle_only || !info.drawing_only)) statics[name] = info.get();
    return {{"frame", engine.time.frame_count},
            {"objects", std::move(objects)},
            {"statics", std::move(statics)}};
}

// The text is stable because nlohmann::json keeps object keys sorted, while arrays keep the order
// state_of() filled them in. Invalid UTF-8 is replaced, where the default handler would throw.
std::string state_hash(Engine& engine, bool battle_only) {
    // FNV-1a over the state's JSON text: the same on every machine for the same state.
    const std::string text = state_of(engine, battle_only).dump(-1, ' ', false, json::error_handler_t::replace);
    uint64_t h = 0xcbf29ce484222325ull;
    // Bytes are taken as unsigned: a negative char would be sign-extended and alter the upper bits
    // of the hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    // Sixteen digits and the terminating zero. Padding keeps leading zeros, so hashes have one
    // length and compare as plain strings.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// The constant true lets a module register from the initialiser of a static variable. Extensions
// run in the order they were added.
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

namespace {

/// The harness playing a replay file headless.
int run_replay(const SimOptions& o, std::ostream& out, std::ostream& err) {
    if (!o.script.empty() || !o.sets.empty() || !o.record.empty()) {
        err << "sim: --replay plays the file's own input and starting values; it takes no --script, --set or --record\n";
        return 2;
    }
    Replay replay;
    if (auto e = load_replay(o.replay, replay); !e.empty()) {
        err << "sim: replay refused: " << e << "\n";
        return 1;
    }
    // Declared before the engine and so destroyed after it: the profile folder outlasts the engine
    // using it. A replay takes a throwaway profile whatever `o.profile` says.
    ScratchDir scratch;
    const ScopedEnv profile("ZOLVEK_PROFILE", (scratch.path() / "profile.sqlite").string());
    std::optional<ScopedEnv> language;
    if (!o.language.empty()) language.emplace("ZOLVEK_LANGUAGE", o.language);
    set_console_log(false);
    set_url_opener(std::make_shared<RecordingUrlOpener>());
    // The seed comes from the replay file, not from the options, and is read before the replay is
    // moved into the player.
    Engine engine(EngineConfig{o.content_dir, replay.seed, true});
    engine.subsystem<WebSubsystem>().wait_for_replies = true;
    json events = json::array();
    engine.on_event = [&events](const EngineEvent& e) {
        // Info messages are left out here, while run_sim() reports them as "log".
        if (e.kind == EngineEvent::Kind::Log && e.level == LogLevel::Info) return;
        json j{{"frame", e.frame}, {"time", e.time}};
        if (e.kind == EngineEvent::Kind::Scene) j["scene"] = e.text;
        else if (e.kind == EngineEvent::Kind::Quit) j["quit"] = true;
        else j[e.level == LogLevel::Error ? "error" : "warning"] = e.text;
        events.push_back(std::move(j));
    };
    if (engine.content().table_error()) {
        err << "sim: " << engine.content().table_error()->text() << "\n";
        return 1;
    }
    ReplayPlayer& player = engine.subsystem<ReplayPlayer>();
    // The player takes over the replay, so the report below reads it back through player.replay().
    if (auto e = player.start(engine, std::move(replay), o.content_dir); !e.empty()) {
        err << "sim: replay refused: " << o.replay << ": " << e << "\n";
        return 1;
    }
    while (player.step(engine)) {
    }
    // Detached from here on, so nothing logged after the last step enters the report.
    engine.on_event = nullptr;
    const Replay& r = player.replay();
    json report{{"replay", o.replay},
                {"scene", r.scene},
                {"mode", r.mode},
                {"map", r.map},
                {"result", r.result},
                {"seed", r.seed},
                {"frames", player.frames()},
                {"seconds", r.seconds},
                {"events", events},
                {"recorded_hash", r.final_hash},
                {"state_hash", player.final_hash()},
                {"matches", player.matches()},
                {"values_not_set", player.unset_values()}};
    out << report.dump(o.pretty ? 2 : -1, ' ', false, json::error_handler_t::replace) << "\n";
    // A replay that ran but ended in a different state also returns 0; callers must read "matches"
    // to tell.
    return 0;
}

} // namespace

int run_sim(const SimOptions& o, std::ostream& out, std::ostream& err) {
    if (!o.replay.empty()) return run_replay(o, out, err);
    unsigned long long frames = 0;
    if (auto e = check_run_length(o, frames); !e.empty()) {
        err << "sim: " << e << "\n";
        return 2;
    }

    // Loaded before the engine exists, so a bad script is reported as a bad argument without
    // starting a run.
    std::optional<InputScript> script;
    if (!o.script.empty()) {
        auto s = InputScript::load(o.script);
        if (auto* e = std::get_if<ContentError>(&s)) {
            err << "sim: " << e->text() << "\n";
            return 2;
        }
        script = std::move(std::get<InputScript>(s));
    }

    // Made only when no profile was given. It is declared ahead of the engine so the folder is
    // removed after the engine is gone.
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
    // Stays null unless recording was asked for. File and seed are set before the scene loads.
    ReplayRecorder* recorder = nullptr;
    if (!o.record.empty()) {
        recorder = &engine.subsystem<ReplayRecorder>();
        recorder->fixed_file = o.record;
        recorder->first_seed = o.seed;
    }
    const std::string scene = o.scene.empty() && engine.content().scene_at(0) ? engine.content().scene_at(0)->name : o.scene;
    if (auto e = engine.load_scene_now(scene)) {
        err << "sim: " << e->text() << "\n";
        return 1;
    }
    // Overrides need the loaded scene to write into, and they come before the first tick so frame
    // 1 already runs with them. They apply in the order given.
    for (const auto& s : o.sets) {
        if (auto e = apply_set(engine, s); !e.empty()) {
            err << "sim: --set " << e << "\n";
            return 2;
        }
        // Recorded as the input script's "set" before the first frame, which it is.
        if (recorder) {
            // apply_set() has already refused a text without '=', so the position is valid here.
            const size_t eq = s.find('=');
            const auto value = parse_set_value(s.substr(eq + 1));
            if (const auto* v = std::get_if<json>(&value)) recorder->note_action("set", json{{s.substr(0, eq), *v}});
        }
    }
    std::vector<std::string> dump_errors;
    // Each path must resolve in the freshly loaded scene, so something that appears only later in
    // the run cannot be dumped.
    dump_values(engine, o, dump_errors); // check the paths before running
    if (!dump_errors.empty()) {
        for (auto& e : dump_errors) err << "sim: --dump " << e << "\n";
        return 2;
    }

    json dumps = json::array();
    std::vector<std::string> script_errors;
    for (unsigned long long f = 1; f <= frames && !engine.quit_requested(); ++f) {
        // The time at which the frame starts: 0 for frame 1, and 1 second for frame 121 at 1/120.
        // Multiplying avoids the error that repeated adding would build up.
        const double run_time = static_cast<double>(f - 1) * o.frame_time;
        // Script input goes in before the tick that should see it. A failing action is logged as
        // an error event and the run goes on.
        if (script)
            for (auto& e : script->apply(engine, f, run_time)) engine.emit_log(LogLevel::Error, "input script: " + e);
        // Comes after the script, so the recorder sees the input this tick will use.
        if (recorder) recorder->before_tick(engine, static_cast<float>(o.frame_time));
        engine.tick(static_cast<float>(o.frame_time));
        for (auto& ext : extensions())
            if (ext.after_frame) ext.after_frame(engine, o, events);
        // The last planned frame is left to the dump after the loop. With 25 frames and a dump
        // every 10, values appear at 10, 20 and 25.
        if (o.dump_every > 0 && f % static_cast<unsigned long long>(o.dump_every) == 0 &&
            f != frames && !o.dumps.empty()) {
            std::vector<std::string> ignored;
            dumps.push_back({{"frame", f}, {"time", engine.time.time}, {"values", dump_values(engine, o, ignored)}});
        }
    }
    // Also runs when no frame was asked for, and then shows the scene as loaded with its
    // overrides.
    if (!o.dumps.empty()) {
        std::vector<std::string> ignored;
        dumps.push_back({{"frame", engine.time.frame_count},
                         {"time", engine.time.time},
                         {"values", dump_values(engine, o, ignored)}});
    }
    // Reading a value may log (a static read first here loads its data); the report
    // shows the run, not its hashing.
    auto on_event = std::move(engine.on_event);
    // A moved-from std::function has an unspecified value, so it is cleared explicitly.
    engine.on_event = nullptr;
    // Hashed before the recorder finishes, so nothing finish() does can show in the hash.
    const std::string hash = state_hash(engine);
    if (recorder) recorder->finish(engine);
    engine.on_event = std::move(on_event);
    json report{{"scene", scene},
                {"seed", o.seed},
                {"frame_time", o.frame_time},
                {"frames", engine.time.frame_count},
                {"events", events},
                {"dumps", dumps},
                {"state_hash", hash}};
    if (recorder) {
        // A failed recording ends the run with 1 and prints no report.
        if (!recorder->error().empty()) {
            err << "sim: --record: " << recorder->error() << "\n";
            return 1;
        }
        // Null tells that the run ended without a replay file being written.
        report["recorded"] = recorder->written().empty() ? json(nullptr) : json(o.record);
    }
    // Every text read is checked to be UTF-8; replacing stray bytes (in a command-line
    // name, say) keeps the report printable whatever came in.
    out << report.dump(o.pretty ? 2 : -1, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

} // namespace zk

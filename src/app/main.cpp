// zolvek: the game's executable. Verbs: play (the game), sim (the harness).

#include "engine/core/engine.hpp"
#include "engine/content/content.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/game_loop.hpp"
#include "engine/platform/replay_viewer.hpp"
#include "engine/sim/replay.hpp"
#include "game/ai/ai_difficulty.hpp"
#include "engine/platform/window.hpp"
#include "engine/sim/harness.hpp"
#include "engine/web/online_settings.hpp"
#include "game/battle/battle_demo.hpp"
#include "game/online/net_battle.hpp"
#include "game/battle/desktop_controls.hpp"
#include "game/online/ad_sdk.hpp"
#include "game/platform/device_report.hpp"
#include "service/serve.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <cstdlib>
#include <iostream>

namespace {

// ZOLVEK_SOURCE_DIR is a compile-time macro, so this path is fixed when the program is built.
// Every verb's --content overrides it.
std::filesystem::path default_content() { return std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content"; }

/// Where a windowed `play` starts: the logo splash, then the main menu.
constexpr const char* kDefaultWindowScene = "logo";
/// The battle a headless `play` runs (there is nobody to click through the menus).
constexpr const char* kDefaultPlayScene = "zolvek_duikang";

/// Without a display, play runs the battle headless with the player's tank on its
/// autopilot, printing progress until a result scene loads.
int play_headless(const std::filesystem::path& content, const std::string& scene_name, double seconds,
                  unsigned long long seed, bool verbose) {
    std::cout << "zolvek: no display, so no window: running the battle headless, the player's tank on autopilot.\n"
                 "        (set DISPLAY for a window, or use --screenshot FILE to render offscreen)\n";
    zk::Engine engine(zk::EngineConfig{content, seed, true});
    // The battle's own chatter (every hit is logged) would drown the progress lines;
    // warnings and errors still show.
    zk::set_console_log(false);
    // With the console log off, this handler prints the log lines itself. They go to stderr, which
    // leaves stdout to the progress lines and the verdict.
    engine.on_event = [verbose](const zk::EngineEvent& e) {
        if (e.kind == zk::EngineEvent::Kind::Log && (verbose || e.level != zk::LogLevel::Info))
            std::cerr << e.text << "\n";
    };
    if (engine.content().table_error()) {
        std::cerr << engine.content().table_error()->text() << "\n";
        return 1;
    }
    // An empty name falls back to the first scene of the table. The table error is checked before
    // this, because scene_at reads that table.
    std::string scene = scene_name;
    if (scene.empty() && engine.content().scene_at(0)) scene = engine.content().scene_at(0)->name;
    if (auto e = engine.load_scene_now(scene)) {
        std::cerr << e->text() << "\n";
        return 1;
    }
    BattleDemoOptions o;
    o.seconds = seconds;
    const BattleDemoResult r = run_battle_demo(engine, o, &std::cout);
    if (!r.autopilot) std::cout << "zolvek: the player's tank in '" << scene << "' has no autopilot; it stood still.\n";
    // r.result_scene stays empty when the time ran out first. That still counts as a successful
    // run: only a broken scene table or a scene that fails to load makes this function return 1.
    if (r.result_scene.empty())
        std::cout << "zolvek: no result after " << r.time << " s of '" << scene << "'.\n";
    else
        std::cout << "zolvek: the battle ended in '" << r.result_scene << "' after " << r.time << " s.\n";
    return 0;
}

/// With no account service address configured, the game brings its own on loopback
/// (users in `database`), so login works out of the box. Null when one is configured.
std::unique_ptr<service::AccountService> embed_account_service(const std::filesystem::path& content,
                                                               const std::filesystem::path& database) {
    // Depends on the online settings as they stand now, so it has to be called before the engine
    // that will use the service is started.
    if (!zk::online_settings().service_url.empty()) return nullptr;
    std::string error;
    auto svc = service::start_embedded_service(content, database, error);
    // Not fatal: the reason is printed and null is returned, and the callers carry on without
    // looking at the pointer. They own the service and keep it until their verb returns.
    if (!svc) std::cerr << "zolvek: the account service could not start: " << error << "\n";
    return svc;
}

/// A folder removed when the run ends (the harness's throwaway account database).
struct TempDir {
    std::filesystem::path path;
    // mkdtemp replaces the six X's inside the buffer it is given, so it works on a writable string
    // whose text is then the real folder name. If it fails, path stays empty and the destructor
    // removes nothing.
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zolvek-accounts-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        // The error_code overload reports a failed removal here instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};
/// A number check that also refuses NaN and infinity (CLI::Range lets NaN through).
CLI::Validator finite_range(double lo, double hi) {
    // CLI11 takes an empty string from a validator as accepted and anything else as the error
    // text. The bounds are inclusive: with finite_range(1e-6, 1), "1" passes and "0" is refused.
    // "nan" parses as a number and is neither below lo nor above hi, so only the isfinite test
    // stops it. std::to_string prints six decimals, so 1e-6 still shows as 0.000001, but a smaller
    // bound would show as zero.
    return CLI::Validator(
        [lo, hi](std::string& text) -> std::string {
            double v = 0;
            if (!CLI::detail::lexical_cast(text, v) || !std::isfinite(v) || v < lo || v > hi)
                return "expected a number from " + std::to_string(lo) + " to " +
                       std::to_string(hi) + ", found " + text;
            return {};
        },
        "NUMBER in [" + std::to_string(lo) + " - " + std::to_string(hi) + "]");
}

/// Most frames or game seconds one command may ask for; more would run practically forever.
constexpr long long kMaxFrames = 10000000;
// One day. At 120 frames a second that is 10,368,000 frames, about the same size of run as
// kMaxFrames allows.
constexpr double kMaxSeconds = 86400;

} // namespace

// Works in three stages: declare every verb's options, parse, then run the one verb that was
// given. Options are bound by reference to variables declared here, so these must outlive the
// parse, and their starting values are the defaults. Exit code 2 marks a mistake on the command
// line; other codes come from the verb that ran.
int main(int argc, char** argv) {
    CLI::App app{"Zolvek, a tank-battle game"};
    // A command line with no verb is a parse error, so past the parse one of the branches below
    // applies.
    app.require_subcommand(1);
    // One variable shared by the --content option of play, sim and serve. Only one verb runs, so
    // they cannot disturb each other.
    std::filesystem::path content = default_content();

    auto* play = app.add_subcommand("play", "start the game");
    std::string play_scene;
    // Eleven minutes of game time, read only by the headless battle.
    double play_seconds = 660;
    play->add_option("--content", content, "content folder");
    play->add_option("--scene", play_scene,
                     "scene to start in (default: the logo splash; headless: the versus battle zolvek_duikang)");
    play->add_option("--seconds", play_seconds, "headless: longest run, seconds of game time")
        ->check(finite_range(0, kMaxSeconds));
    zk::PlayOptions po;
    std::string screenshot;
    play->add_option("--screenshot", screenshot,
                     "render offscreen and write a PNG after --frames frames");
    // Zero stands for "not given". With --screenshot it becomes 60 further down, so an explicit
    // --frames 0 gives the same picture as leaving the option out.
    long long play_frames = 0;
    play->add_option("--frames", play_frames,
                     "frames to run (with --screenshot: before the picture, default 60)")
        ->check(CLI::Range(0LL, kMaxFrames));
    play->add_option("--skip-seconds", po.skip_seconds,
                     "with --screenshot: run the first S seconds of game time without drawing")
        ->check(finite_range(0, kMaxSeconds));
    // The option pointers are kept because the replay viewer has a default size of its own: it
    // must know whether a size was typed, which po.width alone cannot tell.
    auto* width_opt = play->add_option("--width", po.width, "window width in pixels")->check(CLI::Range(16, 16384));
    auto* height_opt = play->add_option("--height", po.height, "window height in pixels")->check(CLI::Range(16, 16384));
    play->add_option("--seed", po.seed, "random seed");
    play->add_option("--script", po.script, "input script played on top of the window's input (as for sim)");
    std::string play_profile;
    play->add_option("--profile", play_profile, "profile store file (default: the player's own profile)");
    std::string host_port, join_address;
    // expected(0, 1) lets --host stand without a port. The text is then empty, so the code below
    // decides by count() whether hosting was asked for, never by the text.
    auto* host_opt =
        play->add_option("--host", host_port, "open the battle to a second player on PORT (default 7777)")->expected(0, 1);
    auto* join_opt = play->add_option("--join", join_address, "join the battle hosted at ADDRESS[:PORT]");
    // Giving both is refused during the parse, so at most one of the two counts is above zero
    // later.
    host_opt->excludes(join_opt);
    play->add_flag("--verbose", po.verbose, "print every log line (default: warnings and errors only)");
    play->add_flag("--unmerged-scenery", po.unmerged_scenery,
                   "draw a map's buildings and rocks part by part, not merged (to compare pictures)");
    // Bound straight to the game's static setting, so the parse itself puts the value in place
    // before any engine exists. --difficulty below works the same way.
    play->add_option("--ads", adsdk::Settings::Provider, "advertising provider: none (default) or test (local test ads)")
        ->check(CLI::IsMember({"none", "test"}));
    // Static, so the captureless hooks registered after the parse can read them when the first
    // scene opens.
    static float cli_sensitivity = 1;
    static bool cli_invert = false;
    auto* sensitivity_opt =
        play->add_option("--mouse-sensitivity", cli_sensitivity, "mouse-look speed factor (default: the setting, else 1)")
            ->check(CLI::Range(0.05, 20.0));
    auto* invert_opt = play->add_flag("--invert-y", cli_invert, "moving the mouse up lowers the view (default: the setting)");
    play->add_option("--difficulty", AIDifficulty::Level, "AI difficulty of this run's battles (default: the setting)")
        ->check(CLI::IsMember(AIDifficulty::Levels()));
    zk::ReplayViewerOptions ro;
    play->add_option("--replay", ro.file, "play a recorded battle back (keys: H in the viewer)");
    play->add_option("--replay-at", ro.start_seconds, "with --replay: start at this battle second")
        ->check(finite_range(0, kMaxSeconds));
    // The values are all powers of two, which a double holds exactly, so typed text such as 0.125
    // compares equal to its list entry. A speed like 0.1 could not be relied on to match this way.
    play->add_option("--replay-speed", ro.speed, "with --replay: 0.125, 0.25, 0.5, 1, 2, 4 or 8")
        ->check(CLI::IsMember({0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0}));
    // Kept as a name here and turned into the viewer's camera number after the parse. The names
    // accepted must stay the same as those in the cams list there.
    std::string replay_camera = "battle";
    play->add_option("--replay-camera", replay_camera, "with --replay: battle, follow, orbit or free")
        ->check(CLI::IsMember({"battle", "follow", "orbit", "free"}));
    play->add_flag("--replay-paused", ro.paused, "with --replay: start paused");
    play->add_option("--record", po.record_file, "record the battle into this replay file (instead of the replays folder)");
    play->add_flag("--transparent-window", po.transparent_window,
                   "open the window with an alpha channel, so a scene's TransparentWindow can show the desktop "
                   "through it (on when the start scene carries one)");

    auto* sim = app.add_subcommand("sim", "run the simulation harness and print JSON");
    zk::SimOptions o;
    bool list = false;
    sim->add_option("--content", content, "content folder");
    sim->add_option("--scene", o.scene, "scene name (default: build index 0)");
    sim->add_option("--set", o.sets, "path=value applied after the scene loads (repeatable)");
    sim->add_option("--dump", o.dumps, "value path printed at the end (repeatable)");
    sim->add_option("--dump-every", o.dump_every, "also dump every K frames")
        ->check(CLI::Range(0LL, kMaxFrames));
    sim->add_flag("--dump-gui", o.dump_gui, "include the drawing pass of every frame");
    sim->add_option("--script", o.script, "input script (JSON)");
    sim->add_option("--frames", o.frames, "frames to run")->check(CLI::Range(0LL, kMaxFrames));
    sim->add_option("--seconds", o.seconds, "seconds to run (when --frames is not given)")
        ->check(finite_range(0, kMaxSeconds));
    // The lower bound is above zero because a frame of no length would never move game time
    // forward.
    sim->add_option("--frame-time", o.frame_time, "seconds per frame (default 1/120)")
        ->check(finite_range(1e-6, 1));
    sim->add_option("--seed", o.seed, "random seed");
    sim->add_option("--profile", o.profile, "profile store file (default: a throwaway one)");
    sim->add_option("--language", o.language, "language name, e.g. English or ChineseSimplified");
    sim->add_option("--record", o.record, "record the battle played into this replay file");
    sim->add_option("--replay", o.replay, "play this replay file back headless and report its end state");
    sim->add_flag("--pretty", o.pretty, "indent the JSON");
    sim->add_flag("--list", list, "print the scene table and exit");

    auto* serve = app.add_subcommand("serve", "run the user-account service until SIGTERM");
    service::ServeOptions so;
    serve->add_option("--content", content, "content folder (the version page is online/version_page.html)");
    serve->add_option("--listen", so.host, "address to listen on (default 127.0.0.1)");
    serve->add_option("--port", so.port, "port (0: any free one; the address is printed)")->check(CLI::Range(0, 65535));
    serve->add_option("--database", so.database,
                      "sqlite:FILE or postgresql://... (default: ZOLVEK_ACCOUNT_DB, else accounts.sqlite in the data folder)");
    serve->add_option("--version-page", so.version_page, "file served at /version");
    serve->add_option("--workers", so.workers, "password hashes computed at once (default: one per core, at most 8)")
        ->check(CLI::Range(1, 256));
    serve->add_option("--throttle-name", so.throttle.per_name, "wrong passwords per name within the window")
        ->check(CLI::Range(1, 1000000));
    serve->add_option("--throttle-address", so.throttle.per_address, "wrong passwords per address within the window")
        ->check(CLI::Range(1, 1000000));
    serve->add_option("--throttle-window", so.throttle.window_seconds, "seconds wrong passwords are remembered")
        ->check(CLI::Range(0.001, 1e7));

    // CLI11 would call an unknown verb a missing subcommand.
    const auto is_verb = [&app](const std::string& name) {
        // Given a filter, get_subcommands searches all declared verbs; without one it returns only
        // those already parsed. That is why this works before the parse.
        return !app.get_subcommands([&name](const CLI::App* s) { return s->get_name() == name; }).empty();
    };
    // A first argument starting with a dash, such as --help, is left to CLI11. Only a bare word
    // that names no verb is answered here.
    if (argc > 1 && argv[1][0] != '-' && !is_verb(argv[1])) {
        std::cerr << "zolvek: unknown verb '" << argv[1] << "' (--help lists the verbs)\n";
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help asked for is a success; every mistake on the command line is exit code 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    // A subcommand converts to true once the parse has met it. Each of the three branches returns
    // by itself.
    if (*serve) {
        so.content_dir = content;
        return service::run_serve(so, std::cout, std::cerr);
    }

    if (*play) {
        // Set before any engine is created in this process, and with overwrite on, so the option
        // wins over a ZOLVEK_PROFILE already in the environment.
        if (!play_profile.empty()) setenv("ZOLVEK_PROFILE", play_profile.c_str(), 1);
        // The command line wins over the stored settings, which apply as the first scene opens.
        if (sensitivity_opt->count() > 0)
            zk::Engine::add_first_scene_hook([](zk::Engine&) { DesktopControls::MouseSensitivity = cli_sensitivity; });
        if (invert_opt->count() > 0)
            zk::Engine::add_first_scene_hook([](zk::Engine&) { DesktopControls::InvertY = cli_invert; });
        // Tested by count, so typing a size equal to po's default still overrides the viewer's
        // own.
        const bool play_width_set = width_opt->count() > 0, play_height_set = height_opt->count() > 0;
        if (!ro.file.empty()) {
            ro.content_dir = content;
            ro.verbose = po.verbose;
            const std::vector<std::string> cams{"battle", "follow", "orbit", "free"};
            // The position in the list is the camera number: battle 0, follow 1, orbit 2, free 3.
            // The IsMember check has already refused other names, so find cannot run off the end
            // and give 4.
            ro.camera = static_cast<int>(std::find(cams.begin(), cams.end(), replay_camera) - cams.begin());
            // --frames reaches the viewer only together with --screenshot; for a replay watched in
            // a window it is ignored.
            if (!screenshot.empty()) ro.frames = play_frames > 0 ? static_cast<unsigned long long>(play_frames) : 60;
            ro.screenshot = screenshot;
            // A screenshot is rendered offscreen, so a missing display matters only without one.
            if (screenshot.empty() && !zk::Window::display_available()) {
                // No window: the harness's playback, told in a line.
                zk::SimOptions so2;
                so2.content_dir = content;
                so2.replay = ro.file.string();
                // The harness prints JSON, so its report is caught in a string and boiled down to
                // one line for the player. Its errors still go straight to stderr.
                std::ostringstream report;
                const int rc = zk::run_sim(so2, report, std::cerr);
                if (rc != 0) return rc;
                const auto j = nlohmann::json::parse(report.str(), nullptr, false);
                std::cout << "zolvek: no display: played " << ro.file.string() << " headless: "
                          << (j.value("matches", false) ? "the battle ended as recorded" : "the battle ended differently")
                          << " (state " << j.value("state_hash", "") << ", recorded " << j.value("recorded_hash", "")
                          << ")\n";
                // The exit code tells scripts the verdict: 0 when the end state matches the
                // recording, 1 when it does not. A report without "matches" counts as a mismatch.
                return j.value("matches", false) ? 0 : 1;
            }
            if (play_width_set) ro.width = po.width;
            if (play_height_set) ro.height = po.height;
            return zk::run_replay_viewer(ro, std::cout, std::cerr);
        }
        // A content folder without these scenes starts at its first scene.
        const bool windowed = !screenshot.empty() || zk::Window::display_available();
        const bool networked = host_opt->count() > 0 || join_opt->count() > 0;
        // The logo leads to menus, which a networked battle skips: with --host or --join even a
        // windowed run starts in the battle scene. A plain --screenshot run counts as windowed and
        // starts at the logo.
        const char* default_scene = windowed && !networked ? kDefaultWindowScene : kDefaultPlayScene;
        // If the content has no such scene, play_scene stays empty, which the code further on
        // reads as the first scene of the table.
        if (play_scene.empty() && zk::Content(content).find_scene(default_scene)) play_scene = default_scene;
        if (host_opt->count() > 0 || join_opt->count() > 0) {
            NetBattleOptions net;
            std::string address, error;
            net.role = host_opt->count() > 0 ? NetBattleOptions::Role::Host : NetBattleOptions::Role::Join;
            const std::string& text = net.role == NetBattleOptions::Role::Host ? host_port : join_address;
            // A bare --host leaves text empty, so parsing is skipped and net.port keeps its
            // default.
            if (!text.empty() && !parse_net_address(text, address, net.port, error)) {
                std::cerr << "zolvek: " << error << "\n";
                return 2;
            }
            // The same parser serves both roles and can return an address as well as a port. A
            // host only listens, so an address here means the command was misunderstood and is
            // refused rather than dropped.
            if (net.role == NetBattleOptions::Role::Host && !address.empty()) {
                std::cerr << "zolvek: --host takes a port, not '" << text << "'\n";
                return 2;
            }
            net.address = address;
            if (screenshot.empty() && !zk::Window::display_available()) {
                std::cerr << "zolvek: a networked battle needs a window (or --screenshot FILE offscreen)\n";
                return 2;
            }
            // net is captured by value because it goes out of scope at the end of this block,
            // while po and its callbacks are used until the window closes. The error parameter is
            // the callback's own, not the variable above.
            po.on_scene_loaded = [net](zk::Engine& e, std::string& error) { return start_net_battle(e, net, error); };
            po.ready = [](zk::Engine& e) { return net_battle_ready(e); };
            po.describe_picture = [](zk::Engine& e) { return describe_net_picture(e); };
            // The host stays a moment after its picture; a joining player stays until the
            // host has gone (the host's picture is taken with it in).
            po.linger_seconds = net.role == NetBattleOptions::Role::Host ? 3 : 60;
            if (net.role == NetBattleOptions::Role::Join)
                po.linger_while = [](zk::Engine& e) { return net_battle_ready(e); };
        }
        // Battles played in the window are recorded into the player's replays folder.
        if (screenshot.empty() && host_opt->count() == 0 && join_opt->count() == 0) po.replay_dir = zk::default_replay_dir();
        // Held in a variable to the end of this branch, so the service outlives the headless
        // battle as well as every round of the window loop below. It uses the default database
        // path, so accounts last between runs, unlike those of sim.
        const auto accounts = embed_account_service(content, service::default_database_path());
        if (screenshot.empty() && !zk::Window::display_available())
            return play_headless(content, play_scene, play_seconds, po.seed, po.verbose);
        // The range check on --frames has ruled out negative numbers, so the cast cannot wrap to a
        // huge count.
        po.frames = static_cast<unsigned long long>(play_frames);
        po.content_dir = content;
        po.scene = play_scene;
        po.screenshot = screenshot;
        // The window is opened before any scene loads: a start scene with a see-through
        // window needs its alpha channel from the start.
        if (!po.transparent_window) {
            // Read here only to look at the start scene, chosen as elsewhere: the named one, or
            // index 0 when no name was settled. A name that is not found gives null, and the flag
            // then stays off.
            const zk::Content start_content(content);
            const zk::SceneEntry* start = play_scene.empty() ? start_content.scene_at(0) : start_content.find_scene(play_scene);
            po.transparent_window = start && SceneCarriesTransparentWindow(start_content, start->name);
        }
        // Done before check_play_options, so that the check sees the final frame count.
        if (!screenshot.empty() && po.frames == 0) po.frames = 60;
        // Checked once, before any window opens. A bad combination of options ends with 2, like
        // other command-line mistakes.
        if (const std::string problem = zk::check_play_options(po); !problem.empty()) {
            std::cerr << "zolvek play: " << problem << "\n";
            return 2;
        }
        // A replay chosen on the replays screen plays in the viewer, then the game goes
        // on at that screen.
        for (;;) {
            // Returns when the window session ends. A failure, or an end with no replay asked for,
            // leaves the program with that code; otherwise the replay is shown and another session
            // starts.
            const int rc = zk::run_windowed(po, std::cout, std::cerr);
            if (rc != 0 || !zk::replay_requested()) return rc;
            zk::ReplayViewerOptions watch;
            watch.content_dir = content;
            watch.file = zk::take_requested_replay();
            watch.verbose = po.verbose;
            // The viewer's return code is dropped on purpose of the loop: whether or not the
            // replay played, the player comes back to the replays screen.
            zk::run_replay_viewer(watch, std::cout, std::cerr);
            // Only the start scene changes. The other options in po, such as size, seed and the
            // alpha channel chosen for the first scene, carry over to the next session.
            po.scene = "zolvek_replays";
        }
    }
    if (*sim) {
        // Answered first, so listing the scenes creates no temporary folder and starts no account
        // service.
        if (list) return zk::list_scenes(content, std::cout, std::cerr);
        o.content_dir = content;
        // Must be declared before accounts. Locals are destroyed in reverse order, so the service
        // is gone before the folder holding its database is removed; swapped, the folder would
        // vanish under a live service.
        TempDir scratch;
        const auto accounts = embed_account_service(content, scratch.path / "accounts.sqlite");
        // The harness runs to its end before scratch and accounts are destroyed, since the return
        // value is computed first.
        return zk::run_sim(o, std::cout, std::cerr);
    }
    return 0;
}

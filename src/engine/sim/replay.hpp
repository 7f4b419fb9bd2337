#pragma once
// Battle replays. A battle is deterministic per seed, starting values and input, so a
// replay is those and nothing else: the content's version, the random seed, the run-wide
// values and profile keys the battle started from, and every change of the input
// sources frame by frame with the frame's time. The file format is in REPLAY.md beside
// this file; reading checks every length against the bytes there are, so a cut or
// damaged file is refused with a message, never played wrongly and never crashed on.
//
// ReplayRecorder (a subsystem) records every battle scene the game loads while it is
// there; ReplayPlayer plays one back in a fresh engine and reports the state hash the
// battle ended in, which must equal the one recorded.

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk {

/// The format this game writes and the only one it reads.
constexpr uint16_t kReplayFormatVersion = 2;
/// Replays kept in the folder when the setting is absent.
constexpr int kDefaultReplaysKept = 20;
/// The profile key of that setting (0: record none).
inline constexpr const char* kReplaysKeptKey = "ReplaysKept";

/// One change of the input sources before a frame.
struct ReplayEvent {
    enum class Kind : uint8_t {
        Hold = 1,       // `name` goes held
        Release = 2,    // `name` is no longer held
        Tap = 3,        // `name` went down since the last frame (also when already released)
        Axis = 4,       // axis `name` is `a` for the coming frame
        PadAxis = 5,    // game-controller axis `name` is `a` from now on
        PadClear = 6,   // every game-controller axis back to rest
        Mouse = 7,      // pointer at (a, b)
        Touches = 8,    // the touches are `touches`
        TouchInUse = 9, // touch input has been seen (`flag`)
        Screen = 10,    // the output is w x h pixels
        Action = 11,    // script action `name` runs with the JSON value `text`
    };
    Kind kind = Kind::Hold;
    std::string name;
    float a = 0, b = 0;
    int w = 0, h = 0;
    bool flag = false;
    std::vector<Touch> touches;
    std::string text;
};

struct ReplayFrame {
    /// The real seconds the frame was given (Engine::tick's argument).
    float dt = 0;
    std::vector<ReplayEvent> events;
};

struct Replay {
    uint16_t format = kReplayFormatVersion;
    std::string content_version;
    uint64_t seed = 0;
    std::string scene, mode, map;
    /// The scene that followed the battle (a result screen, the menu); empty when the
    /// game was closed during it.
    std::string result;
    /// Seconds since 1970 (UTC) when the battle ended.
    int64_t date = 0;
    /// Game seconds the battle ran.
    double seconds = 0;
    /// The state hash the battle ended in (Harness: state_hash).
    std::string final_hash;
    /// Whether the battle ended by a scene load (the hash is then taken as the battle
    /// scene unloads in its last frame), else after the last frame.
    bool ended_by_unload = false;
    int screen_width = 1280, screen_height = 720;
    /// Seconds the frame loop held for the next fixed step as the battle came in (a
    /// battle entered from the menu starts with what the menu left).
    double fixed_step_remainder = 0;
    /// The run-wide values (every static with a setter) as the battle scene came in.
    std::string statics_json;
    std::vector<std::pair<std::string, int>> profile;
    std::vector<ReplayFrame> frames;
};

/// A 16-hex-digit hash of every file under the content folder (paths and bytes): two
/// games play a replay alike only when this is equal. Computed once per folder.
std::string content_version(const std::filesystem::path& content_dir);

/// The file's bytes for a replay.
std::string encode_replay(const Replay& replay);
/// Reads a replay; the error text (empty on success) says what is wrong. With
/// `header_only` the frames are checked but not kept (the replays list).
std::string decode_replay(std::string_view bytes, Replay& out, bool header_only = false);
/// Reads a file; the error names the file.
std::string load_replay(const std::filesystem::path& file, Replay& out, bool header_only = false);
/// Why a replay cannot be played with this content ("" when it can).
std::string replay_mismatch(const Replay& replay, const std::filesystem::path& content_dir);

/// A replay's date (seconds since 1970, UTC) in a strftime format.
std::string utc_time_text(int64_t unix_seconds, const char* format);

/// The folder replays go to: "replays" beside the profile store file.
std::filesystem::path default_replay_dir();
/// The replay files of a folder, newest written first.
std::vector<std::filesystem::path> list_replays(const std::filesystem::path& dir);

/// A replay the game asked to watch (the replays screen); the window loop takes it,
/// plays it in the viewer and comes back. Empty: none.
void request_replay(const std::filesystem::path& file);
std::filesystem::path take_requested_replay();
bool replay_requested();

/// What the game tells the recorder about its scenes.
struct ReplayBattleRules {
    /// Whether the scene just loaded is a battle (recorded).
    std::function<bool(Engine&)> is_battle;
    /// The battle's mode and map names for the list.
    std::function<std::pair<std::string, std::string>(Engine&, const std::string& scene)> describe;
    /// The replay viewer has loaded the battle to show it: the game may change what its
    /// picture shows (UiSystem::show_text_instead, e.g. a line naming a key that does
    /// something else in the viewer), never the battle's state. May be empty.
    std::function<void(Engine&)> watched;
};
void set_replay_battle_rules(ReplayBattleRules rules);
const ReplayBattleRules& replay_battle_rules();

/// Records the battles played while it exists. The driver (window loop, harness) calls
/// before_tick() with each frame's time just before Engine::tick and finish() when it
/// stops; the rest comes through the scene hooks.
class ReplayRecorder : public Subsystem {
public:
    explicit ReplayRecorder(Engine&);
    ~ReplayRecorder() override;

    /// Where files go and how many are kept (oldest removed first); keep 0 records none,
    /// -1 keeps as the setting says (profile key ReplaysKept, 20 when never stored).
    std::filesystem::path folder;
    int keep = -1;
    /// The number kept now.
    int kept(Engine& engine) const;
    /// When set, the one file every battle is written to (the harness's --record).
    std::filesystem::path fixed_file;
    /// The battle seed for the first battle; later ones draw theirs from it.
    uint64_t first_seed = 1;

    void before_tick(Engine& engine, float dt);
    /// A script action run before the coming frame (the observer of input scripts
    /// calls it; so does the harness for its --set values), recorded in that frame.
    void note_action(const std::string& key, const nlohmann::json& value);
    /// Ends a battle still being recorded (the window closed); its hash is the state now.
    void finish(Engine& engine);
    bool recording() const { return recording_; }
    /// Files written so far, and the last error (a folder that cannot be written).
    const std::vector<std::filesystem::path>& written() const { return written_; }
    const std::string& error() const { return error_; }

    void scene_unloading(Engine& engine) override;
    void scene_adopting(Engine& engine, const std::string& name) override;
    void scene_loaded(Engine& engine, const nlohmann::json& settings) override;
    void frame_end(Engine& engine) override;

private:
    void write(Engine& engine);

    Replay pending_;   // the start taken as a scene comes in
    Replay current_;   // the battle being recorded
    bool recording_ = false;
    bool ended_ = false; // the battle scene is unloading; the file goes out as the next comes in
    bool fresh_baseline_ = false;
    InputSource last_;
    std::vector<ReplayEvent> actions_; // script actions run since the last frame
    int last_w_ = 0, last_h_ = 0;
    int scenes_ = 0;
    std::vector<std::filesystem::path> written_;
    std::string error_;
};

/// Plays a replay back in an engine that has loaded nothing yet.
class ReplayPlayer : public Subsystem {
public:
    explicit ReplayPlayer(Engine&) {}

    /// Sets the battle's starting values and loads its scene; the error when it cannot.
    std::string start(Engine& engine, Replay replay, const std::filesystem::path& content_dir);
    /// Plays the next frame; false when there is none left.
    bool step(Engine& engine);
    bool done() const { return next_ >= replay_.frames.size(); }
    size_t frame() const { return next_; }
    size_t frames() const { return replay_.frames.size(); }
    const Replay& replay() const { return replay_; }
    /// The state hash the battle ended in once done() (empty before).
    const std::string& final_hash() const { return final_hash_; }
    bool matches() const { return !final_hash_.empty() && final_hash_ == replay_.final_hash; }
    /// Run-wide values the battle started from that this game could not set back.
    const std::vector<std::string>& unset_values() const { return unset_; }

    void scene_unloading(Engine& engine) override;
    void scene_adopting(Engine& engine, const std::string& name) override;

private:
    Replay replay_;
    bool seeded_ = true;
    size_t next_ = 0;
    bool in_last_frame_ = false;
    std::string final_hash_;
    std::vector<std::string> unset_;
};

} // namespace zk

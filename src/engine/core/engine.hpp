#pragma once
// The engine context: the running scene's objects, the frame loop, time, input,
// the random generator, scene loading and the subsystems (physics, rendering, ...).
// One engine runs at a time; Engine::current() reaches it.

#include "engine/content/content_error.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zk {

class Content;

/// An engine service with hooks into the frame loop (physics, navigation, rendering).
class Subsystem {
public:
    virtual ~Subsystem() = default;
    /// After the fixed-step callbacks of each fixed step (the physics step goes here).
    virtual void fixed_step(Engine&) {}
    /// After the start callbacks, before the every-frame callbacks (UI pointer events go
    /// here, so a click's handlers run in the frame of the click).
    virtual void before_update(Engine&) {}
    /// After a scene's objects have woken, with the scene file's "settings".
    virtual void scene_loaded(Engine&, const nlohmann::json& /*settings*/) {}
    /// Before a scene's objects are destroyed by a load.
    virtual void scene_unloading(Engine&) {}
    /// After the old scene's objects are gone, before the new scene's wake (a replay
    /// takes the run-wide values a battle starts from here).
    virtual void scene_adopting(Engine&, const std::string& /*name*/) {}
    /// Rendering step of the frame, before the drawing pass.
    virtual void render(Engine&) {}
    virtual void gui_begin(Engine&) {}
    /// Just before one component's on_gui (immediate-mode state starts afresh for each).
    virtual void before_gui_call(Engine&, Component&) {}
    virtual void gui_end(Engine&) {}
    /// Very end of the frame, after destroys and a scene load.
    virtual void frame_end(Engine&) {}
};

/// Something the harness prints: a scene load, a log line, a quit.
struct EngineEvent {
    enum class Kind { Scene, Log, Quit } kind;
    LogLevel level = LogLevel::Info;
    std::string text;
    unsigned long long frame = 0;
    double time = 0;
};

struct EngineConfig {
    std::filesystem::path content_dir;
    uint64_t seed = 1;
    bool headless = true;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* current_or_null();

    const EngineConfig& config() const { return config_; }
    Time time;
    Input input;
    Random random;

    // --- objects
    /// A new empty object in the scene, active, at the origin.
    GameObject& create_object(const std::string& name = "GameObject");
    /// Copies an object tree (a template or a scene object) into the scene; the copy
    /// wakes and enables at once.
    GameObject& spawn(const GameObject& original, Transform* parent = nullptr);
    GameObject& spawn(const GameObject& original, const Vec3& position, const Quat& rotation,
                      Transform* parent = nullptr);
    /// Spawns a template by name; null (with the error logged) when it cannot be loaded.
    GameObject* spawn_template(const std::string& name);
    /// The template's root, loaded on first use; null when it cannot be loaded.
    const GameObject* find_template(const std::string& name);
    /// Destroys at the end of this frame, or after `delay` seconds of game time.
    void destroy(GameObject& object, float delay = 0);
    void destroy(Component& component, float delay = 0);
    /// Keeps an object's root across scene loads.
    void keep_across_loads(GameObject& object);
    /// Moves objects built elsewhere (a scene build, a test fixture) into the scene and wakes them.
    void adopt(ObjectList objects);

    // --- lookups (active objects only, in creation order)
    /// Object by name, or by a path of names "Root/Child/Grandchild".
    GameObject* find(std::string_view name_or_path) const;
    GameObject* find_with_tag(std::string_view tag) const;
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    template <class T> T* find_object_of_type() const {
        for (Component* c : live_)
            if (c)
                if (auto* t = component_cast<T>(c)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> find_objects_of_type() const {
        std::vector<T*> out;
        for (Component* c : live_)
            if (c)
                if (auto* t = component_cast<T>(c)) out.push_back(t);
        return out;
    }
    const ObjectList& objects() const { return objects_; }
    /// Counts the changes of the scene that concern widgets (objects marked as widgets,
    /// see GameObject::is_widget): one made, destroyed, (de)activated, re-parented or
    /// re-ordered, or a component of one added, enabled, disabled or removed; also an
    /// object moved to or from under a widget. The UI keeps its widget list until this
    /// moves (shells and effects coming and going every frame leave it alone).
    unsigned long long widget_version() const { return widget_version_; }
    void note_change(const GameObject& go) {
        if (go.is_widget()) ++widget_version_;
    }

    // --- scenes
    Content& content() { return *content_; }
    /// Asks for a scene by name, loaded at the end of the frame. False (logged) when unknown.
    bool load_scene(const std::string& name);
    bool load_scene(int build_index);
    void reload_scene() { load_scene(scene_name_); }
    /// Loads a scene at once (outside the frame loop: start-up, tests). The current scene
    /// stays when the scene has a content error.
    std::optional<ContentError> load_scene_now(const std::string& name);
    const std::string& scene_name() const { return scene_name_; }
    int scene_index() const { return scene_index_; }
    /// Application quit: the driver stops after this frame.
    void quit();
    bool quit_requested() const { return quit_requested_; }

    // --- frame loop
    /// One frame of `real_dt` seconds of real time.
    void tick(float real_dt);
    /// Scaled seconds handed to the frame loop that no fixed step has used yet: a battle
    /// entered from another scene starts with what that scene left, so a replay carries it.
    double fixed_step_remainder() const { return fixed_accumulator_; }
    void set_fixed_step_remainder(double seconds) { fixed_accumulator_ = seconds; }

    template <class S> S& subsystem() {
        auto it = subsystems_.find(typeid(S));
        if (it != subsystems_.end()) return static_cast<S&>(*it->second);
        auto s = std::make_unique<S>(*this);
        S& ref = *s;
        subsystems_.emplace(typeid(S), std::move(s));
        subsystem_order_.push_back(&ref);
        return ref;
    }
    template <class S> S* find_subsystem() const {
        auto it = subsystems_.find(typeid(S));
        return it == subsystems_.end() ? nullptr : static_cast<S*>(it->second.get());
    }

    /// Called once per engine, when its first scene is about to wake (the game applies
    /// its stored settings here, so they hold from the start of a run).
    static void add_first_scene_hook(void (*hook)(Engine&));

    /// Receives scene loads, log lines and quits (the harness listens here).
    std::function<void(const EngineEvent&)> on_event;
    void emit_log(LogLevel level, const std::string& text);

    // --- used by GameObject and Component
    void object_activated(GameObject& go);
    void object_deactivated(GameObject& go);
    void component_enabled_changed(Component& c);
    void component_added(Component& c);
    /// An object of the scene changed its tag from `old`.
    void tag_changed(GameObject& go, std::string_view old);
    void start_routine(Component& owner, Routine routine);
    void stop_routines(Component& owner);

private:
    struct RoutineEntry {
        Ref<Component> owner;
        Routine::Handle handle;
    };
    struct PendingDestroy {
        Ref<Object> target;
        double due;
    };

    void run_fixed_steps();
    void run_starts();
    void run_routines();
    void run_gui();
    void process_destroys(bool all_due);
    void destroy_now(GameObject& go);
    void destroy_component_now(Component& c);
    void compact_lists();
    void list_tagged(GameObject& go);
    void unlist_tagged(GameObject& go, std::string_view tag);
    void perform_scene_load();
    void swap_in_scene(const std::string& name, int index, ObjectList staged,
                       const nlohmann::json& settings);
    void wake(const std::vector<GameObject*>& objects);
    void enable_component(Component& c);
    void disable_component(Component& c);
    void emit(EngineEvent::Kind kind, const std::string& text, LogLevel level = LogLevel::Info);
    void resume(RoutineEntry& e);
    template <class F> void call(Component& c, const char* what, F&& f);
    /// Calls `f` on each subsystem in creation order, by index: a subsystem created during
    /// the pass (a click handler asking for the device, say) would otherwise invalidate the
    /// loop; it joins from the next pass.
    template <class F> void each_subsystem(F&& f) {
        for (size_t i = 0, n = subsystem_order_.size(); i < n; ++i) f(*subsystem_order_[i]);
    }

    EngineConfig config_;
    std::unique_ptr<Content> content_;
    ObjectList objects_;
    uint64_t next_order_ = 0;
    // The scene's objects by tag (all but the untagged), each list in creation order:
    // enemies and cameras are searched by tag many times a frame.
    std::map<std::string, std::vector<GameObject*>, std::less<>> tagged_;
    std::vector<Component*> live_;
    // Beside each live entry, the callbacks the frame loop owes it (none before it has
    // started): the loops read these rather than every component's own flags, which
    // would bring every component of the scene through the cache five times a frame.
    std::vector<unsigned> live_calls_;
    std::vector<Ref<Component>> pending_start_;
    std::vector<RoutineEntry> routines_;
    std::vector<PendingDestroy> pending_destroy_;
    std::unordered_map<std::type_index, std::unique_ptr<Subsystem>> subsystems_;
    std::vector<Subsystem*> subsystem_order_;
    double fixed_accumulator_ = 0;
    std::string scene_name_;
    int scene_index_ = -1;
    std::optional<int> requested_scene_;
    bool quit_requested_ = false;
    bool lists_dirty_ = false;
    bool components_lost_ = false; // a component destroyed on its own (not with its object)
    unsigned long long widget_version_ = 0;
    Engine* previous_ = nullptr;
};

/// Shorthands for the running engine's clock, input and random generator (rng: random() is taken by POSIX).
inline Time& time() { return Engine::current().time; }
inline Input& input() { return Engine::current().input; }
inline Random& rng() { return Engine::current().random; }

} // namespace zk

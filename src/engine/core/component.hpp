#pragma once
// A component: a piece of behaviour owned by one object, called by the frame loop.

#include "engine/core/object.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

namespace zk {

class GameObject;
class Transform;
class Engine;
class Routine;
class Collider;
struct Collision;

class Component : public Object {
public:
    /// Frame callbacks a type may override; the frame loop calls only those it does.
    enum Callback : unsigned {
        kFixedUpdate = 1,
        kUpdate = 2,
        kLateUpdate = 4,
        kGui = 8,
        kPostRender = 16,
    };

    Component() = default;
    /// A copy keeps the settings (fields, enabled flag), never the lifecycle state.
    Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& game_object() const { return *owner_; }
    Transform& transform() const;
    /// The engine running this component, or null while it sits in a template.
    Engine* engine() const;

    bool enabled() const { return enabled_; }
    /// Enabling or disabling calls on_enable / on_disable when the object is active.
    void set_enabled(bool on);
    /// Enabled, on an object active in the hierarchy of a running scene.
    bool is_active_and_enabled() const { return live_; }
    bool started() const { return started_; }
    /// True once destroy has run on it.
    bool destroyed() const { return destroyed_; }

    template <class T> T* get_component() const;

    // --- routines (see routine.hpp): run in the frame loop, end with their component.
    void start_routine(Routine routine);
    void stop_all_routines();

    // --- lifecycle, in the order the frame loop calls them
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void fixed_update() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_gui() {}
    /// After the cameras have rendered (image copies and the like).
    virtual void on_post_render() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    // --- physics callbacks, delivered after the physics step of a fixed step
    virtual void on_collision_enter(const Collision&) {}
    virtual void on_collision_stay(const Collision&) {}
    virtual void on_collision_exit(const Collision&) {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_stay(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}

private:
    friend class GameObject;
    friend class Engine;

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false; // on_enable delivered, in the engine's live list
    bool started_ = false;
    bool start_queued_ = false;
    bool destroyed_ = false;
    uint32_t live_index_ = 0;
    unsigned callbacks_ = ~0u;
};

/// dynamic_cast<T*>(c), remembered per most-derived type: the cast itself walks the
/// class tree and compares type names (strcmp) on every call, and component look-ups
/// run it over every component of an object, or of the scene, many times a frame.
/// A type's place in another is fixed, so the first answer holds for every object of
/// the same type.
template <class T> T* component_cast(Component* c) {
    if (!c) return nullptr;
    constexpr std::ptrdiff_t kNotOne = PTRDIFF_MIN;
    thread_local std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    const std::type_info* type = &typeid(*c);
    auto it = offsets.find(type);
    if (it == offsets.end()) {
        T* t = dynamic_cast<T*>(c);
        const std::ptrdiff_t offset =
            t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNotOne;
        it = offsets.emplace(type, offset).first;
    }
    if (it->second == kNotOne) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + it->second);
}

} // namespace zk

#pragma once
// A scene object: name, tag, layer, active flag, transform and components.

#include "engine/core/component.hpp"
#include "engine/core/transform.hpp"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

struct TypeInfo;
class GameObject;
/// Objects owned together: a scene, a template, a staged build. Parents come before children.
using ObjectList = std::vector<std::unique_ptr<GameObject>>;

/// An object's tag. It reads as a string; assigning one tells the object's engine, which
/// keeps its objects listed by tag, so a tag search reads the objects of that tag only
/// instead of every object of the scene.
class Tag {
public:
    static constexpr std::string_view kUntagged = "Untagged";

    explicit Tag(GameObject& owner) : owner_(&owner) {}
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag& other) { return *this = std::string_view(other.value_); }
    Tag& operator=(std::string_view value);

    const std::string& str() const { return value_; }
    operator const std::string&() const { return value_; }
    bool empty() const { return value_.empty(); }

    friend bool operator==(const Tag& a, const Tag& b) { return a.value_ == b.value_; }
    friend bool operator==(const Tag& a, std::string_view b) { return a.value_ == b; }
    friend bool operator==(const Tag& a, const char* b) { return a.value_ == b; }
    friend bool operator==(const Tag& a, const std::string& b) { return a.value_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const Tag& t);

private:
    GameObject* owner_;
    std::string value_{kUntagged};
};

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    std::string name;
    Tag tag{*this};
    /// Physics layer, 0..31.
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool active_self() const { return active_; }
    bool active_in_hierarchy() const;
    /// Showing or hiding runs on_enable / on_disable on the subtree's components.
    void set_active(bool active);
    bool compare_tag(std::string_view t) const { return tag == t; }

    /// The engine whose scene holds this object; null for templates and staged content.
    Engine* engine() const { return engine_; }
    /// Whether the object is laid out as a widget (its RectTransform marks it when it
    /// wakes); the engine counts the changes of widgets for the UI's list.
    bool is_widget() const { return widget_; }
    void mark_widget() { widget_ = true; }
    /// Set on template roots: the template's name.
    const std::string& template_name() const { return template_name_; }
    /// Path of names from the root, separated by '/'.
    std::string path() const;

    // --- components
    template <class T, class... Args> T& add_component(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    /// Adds a component created by its registered type.
    Component& add_component(const TypeInfo& type);
    void attach(std::unique_ptr<Component> c);

    template <class T> T* get_component() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = component_cast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = component_cast<T>(c.get())) out.push_back(t);
        return out;
    }
    /// First on this object or its descendants (depth first), active ones only unless asked.
    template <class T> T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy()) return nullptr;
        if (auto* t = get_component<T>()) return t;
        for (Transform* c : transform_.children())
            if (auto* t = c->game_object().get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy()) return;
        for (T* t : get_components<T>()) out.push_back(t);
        for (Transform* c : transform_.children())
            c->game_object().get_components_in_children<T>(out, include_inactive);
    }
    template <class T> std::vector<T*> get_components_in_children(bool include_inactive = false) const {
        std::vector<T*> out;
        get_components_in_children<T>(out, include_inactive);
        return out;
    }
    /// First on this object or its ancestors.
    template <class T> T* get_component_in_parent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->game_object().get_component<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// True once destroy has run on it (its handles read none).
    bool destroyed() const { return destroyed_; }

private:
    friend class Engine;
    friend class Component;
    friend class Content;
    friend class SceneBuilder;
    friend class Tag;

    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool destroyed_ = false;
    bool destroy_queued_ = false;
    bool kept_ = false; // kept across scene loads (roots only)
    Engine* engine_ = nullptr;
    bool widget_ = false;
    /// Place in the engine's creation order (set when the engine adopts it).
    uint64_t order_ = 0;
    std::string template_name_;
};

template <class T> T* Component::get_component() const { return owner_->get_component<T>(); }

} // namespace zk

/*
 * Carries changes to an object's tag, active flag and components into the engine that holds it.
 * Each change is stored on the object first and reported afterwards, so the engine sees the new
 * state. Objects with no engine, or already destroyed, change silently.
 */
#include "engine/core/game_object.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

#include <ostream>

namespace zk {

Tag& Tag::operator=(std::string_view value) {
    if (value == value_) return *this;
    std::string old = std::move(value_);
    value_ = value;
    if (Engine* e = owner_->engine_; e && !owner_->destroyed_) e->tag_changed(*owner_, old);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const Tag& t) { return out << t.value_; }

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::active_in_hierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->game_object().active_) return false;
    return true;
}

void GameObject::set_active(bool active) {
    if (active == active_) return;
    // Only this object's flag changes between the two reads, so they differ just when every
    // ancestor is active; under an inactive parent both are false and neither activation call is
    // made.
    const bool was = active_in_hierarchy();
    active_ = active;
    const bool now = active_in_hierarchy();
    if (engine_ && !destroyed_) engine_->note_change(*this);
    if (engine_ && !destroyed_ && was != now) {
        if (now)
            engine_->object_activated(*this);
        else
            engine_->object_deactivated(*this);
    }
}

std::string GameObject::path() const {
    std::string p = name;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->game_object().name + "/" + p;
    return p;
}

Component& GameObject::add_component(const TypeInfo& type) {
    auto c = type.create();
    Component& ref = *c;
    attach(std::move(c));
    return ref;
}

void GameObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    // Looked up by the component's dynamic type, before the engine is told of it; an unregistered
    // type keeps the callbacks_ it was built with.
    if (const TypeInfo* t = TypeRegistry::instance().find(typeid(*c))) c->callbacks_ = t->callbacks;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (engine_ && !destroyed_) engine_->component_added(ref);
}

} // namespace zk

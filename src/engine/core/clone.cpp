/*
 * Copies an object tree in two passes. The first walks the source depth first, creating objects
 * and components and recording each original with its copy in a map. The second uses that map to
 * redirect references held in component fields.
 */
#include "engine/core/clone.hpp"

#include "engine/core/reflection.hpp"

#include <unordered_map>

namespace zk {

namespace {

std::unique_ptr<Component> clone_component(const Component& c) {
    const TypeInfo* type = TypeRegistry::instance().find(typeid(c));
    if (!type) return nullptr;
    if (type->clone) return type->clone(c);
    if (!type->create) return nullptr;
    auto copy = type->create();
    for (const FieldInfo* f : type->all_fields()) f->copy(*copy, c);
    // The copy has no owner yet, so this only sets the flag and notifies no engine.
    copy->set_enabled(c.enabled());
    return copy;
}

void copy_subtree(const GameObject& src, GameObject* parent,
                  std::vector<std::unique_ptr<GameObject>>& out,
                  std::unordered_map<Object*, Object*>& map) {
    auto go = std::make_unique<GameObject>(src.name);
    go->tag = src.tag;
    go->layer = src.layer;
    go->set_active(src.active_self());
    Transform& t = go->transform();
    if (parent) t.set_parent(&parent->transform(), false);
    // Local values are written after parenting, so they end up equal to the source's whatever
    // set_parent did to them.
    t.set_local_position(src.transform().local_position());
    t.set_local_rotation(src.transform().local_rotation());
    t.set_local_scale(src.transform().local_scale());
    map[const_cast<GameObject*>(&src)] = go.get();
    map[const_cast<Transform*>(&src.transform())] = &t;
    for (const auto& c : src.components()) {
        if (c->destroyed()) continue;
        auto copy = clone_component(*c);
        // A component whose type is not registered, or can be neither cloned nor created, is left
        // out of the copy.
        if (!copy) continue;
        map[c.get()] = copy.get();
        go->attach(std::move(copy));
    }
    // Taken before the move empties go; the children need it as their parent.
    GameObject* raw = go.get();
    out.push_back(std::move(go));
    for (Transform* child : src.transform().children()) copy_subtree(child->game_object(), raw, out, map);
}

} // namespace

std::vector<std::unique_ptr<GameObject>> clone_tree(const GameObject& root) {
    std::vector<std::unique_ptr<GameObject>> out;
    std::unordered_map<Object*, Object*> map;
    copy_subtree(root, nullptr, out, map);
    const RefRemap remap = [&map](Object* o) -> Object* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    // Runs only once the whole tree is copied, since a field may point to an object visited later.
    for (auto& go : out)
        for (auto& c : go->components()) {
            const TypeInfo* type = TypeRegistry::instance().find(typeid(*c));
            if (!type) continue;
            for (const FieldInfo* f : type->all_fields())
                if (f->remap) f->remap(*c, remap);
        }
    return out;
}

} // namespace zk

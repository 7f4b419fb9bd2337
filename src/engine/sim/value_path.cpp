/*
 * Reads and writes a single value of a running scene, named by a text path. A path is tested for
 * the profile prefix first; otherwise it is cut into segments and given a starting point, which is
 * a named object, a static value or the first component of a type. A shared walk then follows the
 * remaining segments through objects, components and reference fields. A read takes the value the
 * walk returns, while a write has the walk stop one segment early and then sets that last segment
 * itself. Failures come back as text instead of exceptions raised here.
 */
#include "engine/sim/value_path.hpp"

#include "engine/content/content.hpp"
#include "engine/core/accessors.hpp"
#include "engine/core/reflection.hpp"
#include "engine/store/profile_store.hpp"

namespace zk {

namespace {

// Empty pieces are kept: "a..b" gives "a", "" and "b", and an empty string gives one empty piece.
// The result therefore has at least one element, which lets write_value() call segs.back().
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Digits only, so "-1" and the empty string are treated as names, not as array positions.
bool is_index(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A registered name also matches components of derived types through is_a(); the comparison by
// name still works when the registry does not know the name. The first match in component order
// wins.
Component* component_of_type(GameObject& go, const std::string& type_name) {
    const TypeInfo* type = TypeRegistry::instance().find(type_name);
    for (auto& c : go.components())
        if (!c->destroyed()) {
            const TypeInfo& t = TypeRegistry::instance().of(*c);
            if ((type && t.is_a(*type)) || t.name == type_name) return c.get();
        }
    return nullptr;
}

// An active, enabled component is preferred wherever it stands in the object order; the first
// inactive one is returned only when the whole scene has no active match.
Component* first_in_scene(Engine& engine, const std::string& type_name) {
    Component* hidden = nullptr;
    for (auto& go : engine.objects()) {
        if (go->destroyed()) continue;
        if (Component* c = component_of_type(*go, type_name)) {
            if (c->is_active_and_enabled()) return c;
            if (!hidden) hidden = c;
        }
    }
    return hidden;
}

/// Where a path's walk is: an object (component, object or transform) and the rest.
struct Cursor {
    // Null when a reference on the path points to nothing.
    Object* at = nullptr;
    // Index of the first segment not yet used up.
    size_t next = 0;
};

/// Walks segments from `cur`; returns the value, or (for writes) stops before the last
/// segment with `stop_before_last`.
ValueResult walk(Cursor cur, const std::vector<std::string>& segs, const std::string& path,
                 Cursor* stopped = nullptr) {
    while (true) {
        // A followed reference can be null, and this check at the top of the loop catches it
        // before anything is dereferenced. A read then yields JSON null, not an error; for a
        // write, `stopped` keeps its null object.
        if (!cur.at) return nlohmann::json(nullptr);
        // The path ended on an object rather than a value, so "Ground/Spinner" reads as a
        // reference to the game object Ground, not to the component.
        if (cur.next >= segs.size()) {
            if (auto* c = dynamic_cast<Component*>(cur.at)) return internal::ref_to_json(&c->game_object());
            if (auto* go = dynamic_cast<GameObject*>(cur.at)) return internal::ref_to_json(go);
            if (auto* t = dynamic_cast<Transform*>(cur.at)) return internal::ref_to_json(&t->game_object());
            return nlohmann::json(nullptr);
        }
        const std::string& seg = segs[cur.next];
        const bool last = cur.next + 1 == segs.size();
        // Tested before the segment is looked up, so the last name is left for the caller to
        // resolve and set.
        if (stopped && last) {
            *stopped = cur;
            return nlohmann::json(nullptr);
        }
        if (auto* t = dynamic_cast<Transform*>(cur.at)) {
            auto v = get_builtin(t->game_object(), "Transform", seg);
            if (!v) return "'" + path + "': Transform has no value '" + seg + "'";
            return *v;
        }
        if (auto* go = dynamic_cast<GameObject*>(cur.at)) {
            if (seg == "Transform") {
                cur = {&go->transform(), cur.next + 1};
                continue;
            }
            if (seg == "GameObject") {
                if (last) return internal::ref_to_json(go);
                auto v = get_builtin(*go, "GameObject", segs[cur.next + 1]);
                if (!v) return "'" + path + "': GameObject has no value '" + segs[cur.next + 1] + "'";
                return *v;
            }
            Component* c = component_of_type(*go, seg);
            if (!c) return "'" + path + "': object '" + go->path() + "' has no component '" + seg + "'";
            cur = {c, cur.next + 1};
            continue;
        }
        auto* comp = static_cast<Component*>(cur.at);
        const TypeInfo& type = TypeRegistry::instance().of(*comp);
        // The index is deliberately not advanced: the next turn reads the same segment again with
        // the game object as its owner, where the built-in names are handled.
        if (seg == "Transform" || seg == "GameObject") {
            cur = {&comp->game_object(), cur.next}; // read as an object segment
            continue;
        }
        // Here the segment is used up. After "gameObject" the next one names a component, as in
        // "Spinner.gameObject.Tank.HP".
        if (seg == "transform" || seg == "gameObject") {
            cur = {seg == "transform" ? static_cast<Object*>(&comp->transform()) : &comp->game_object(),
                   cur.next + 1};
            continue;
        }
        const FieldInfo* f = type.find_field(seg);
        if (!f) return "'" + path + "': " + type.name + " has no field '" + seg + "'";
        if (last) return f->get(*comp);
        // Reference fields are followed as live objects; a reference in last place was already
        // returned as a plain value above.
        if (f->target) {
            cur = {f->target(*comp), cur.next + 1};
            continue;
        }
        nlohmann::json v = f->get(*comp);
        // Other fields are searched inside their JSON form: digits pick an array element and names
        // pick an object key. With three elements, "2" is found and "3" gives the error.
        for (size_t i = cur.next + 1; i < segs.size(); ++i) {
            if (v.is_array() && is_index(segs[i]) && std::stoul(segs[i]) < v.size()) v = v[std::stoul(segs[i])];
            else if (v.is_object() && v.contains(segs[i])) v = v[segs[i]];
            else return "'" + path + "': no '" + segs[i] + "' in " + type.name + "." + seg;
        }
        return v;
    }
}

/// The starting point of a path and its remaining segments; error text when none.
std::variant<Cursor, std::string> start_of(Engine& engine, const std::string& path,
                                           std::vector<std::string>& segs, const StaticInfo** stat) {
    *stat = nullptr;
    // The last slash ends the object path, so "Player/Turret/Transform.eulerAngles" gives the
    // object "Player/Turret" and the segments "Transform" and "eulerAngles". Dots in the object's
    // own path are not split.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        const std::string obj = path.substr(0, slash);
        segs = split(path.substr(slash + 1), '.');
        GameObject* go = find_any_object(engine, obj);
        if (!go) return "'" + path + "': no object '" + obj + "'";
        return Cursor{go, 0};
    }
    segs = split(path, '.');
    if (segs.size() < 2) return "'" + path + "': expected Component.field or Class.value";
    // Static values come before components, so a static wins over a field of the same name. Both
    // segments are used up, hence 2; the caller fills in the object from the static's target.
    if (const StaticInfo* s = StaticRegistry::instance().find(segs[0] + "." + segs[1])) {
        *stat = s;
        return Cursor{nullptr, 2};
    }
    if (is_builtin_owner(segs[0])) return "'" + path + "': " + segs[0] + " values need an object path";
    Component* c = first_in_scene(engine, segs[0]);
    if (!c) {
        // Tells a mistyped name from a known type that has no component in the scene.
        if (!TypeRegistry::instance().find(segs[0]))
            return "'" + path + "': no component type or static value '" + segs[0] + "'";
        return "'" + path + "': no " + segs[0] + " in the scene";
    }
    return Cursor{c, 1};
}

// The returned function holds the engine by reference and must not outlive it.
RefResolver scene_resolver(Engine& engine) {
    return [&engine](const nlohmann::json& ref, std::string& err) -> GameObject* {
        if (Content::is_template_ref(ref)) return engine.content().template_ref(ref, err);
        if (!ref.is_string()) {
            err = "expected an object path";
            return nullptr;
        }
        GameObject* go = find_any_object(engine, ref.get<std::string>());
        if (!go) err = "no object '" + ref.get<std::string>() + "'";
        return go;
    };
}

constexpr std::string_view kProfilePrefix = "Profile.";

/// "Profile.KEY": the value under KEY in the profile store (an integer, 0 when absent).
std::optional<std::string> profile_key(const std::string& path) {
    // The rest of the path is the key as it stands, dots and slashes included: "Profile.a/b" means
    // the key "a/b". A bare "Profile." is not a key and goes on as an ordinary path.
    if (path.rfind(kProfilePrefix, 0) != 0 || path.size() == kProfilePrefix.size())
        return std::nullopt;
    return path.substr(kProfilePrefix.size());
}

} // namespace

// A name without a slash matches at any depth, and the first in object order wins.
GameObject* find_any_object(Engine& engine, const std::string& name_or_path) {
    const size_t slash = name_or_path.find('/');
    for (auto& go : engine.objects()) {
        if (go->destroyed()) continue;
        if (slash == std::string::npos) {
            if (go->name == name_or_path) return go.get();
            continue;
        }
        // With a slash, the first part must name a root object. If that root lacks the rest of the
        // path, the search goes on to other roots of the same name.
        if (go->transform().parent() || go->name != name_or_path.substr(0, slash)) continue;
        if (Transform* t = go->transform().find(name_or_path.substr(slash + 1))) return &t->game_object();
    }
    return nullptr;
}

ValueResult read_value(Engine& engine, const std::string& path) {
    if (auto key = profile_key(path))
        return nlohmann::json(engine.subsystem<StoreSubsystem>().store().get(*key));
    std::vector<std::string> segs;
    const StaticInfo* stat = nullptr;
    auto start = start_of(engine, path, segs, &stat);
    if (auto* e = std::get_if<std::string>(&start)) return *e;
    Cursor cur = std::get<Cursor>(start);
    if (stat) {
        if (segs.size() == 2) return stat->get();
        if (!stat->target) return "'" + path + "': " + stat->name + " is not a reference";
        cur.at = stat->target();
    }
    return walk(cur, segs, path);
}

std::string write_value(Engine& engine, const std::string& path, const nlohmann::json& value) {
    if (auto key = profile_key(path)) {
        int v = 0;
        // Decoded before the store is asked for, so a value that does not convert to an integer
        // neither opens nor changes it.
        if (auto e = Codec<int>::from_json(value, v, {}); !e.empty()) return "'" + path + "': " + e;
        ProfileStore& store = engine.subsystem<StoreSubsystem>().store();
        if (!store.set(*key, v)) return "'" + path + "': " + store.error();
        return {};
    }
    std::vector<std::string> segs;
    const StaticInfo* stat = nullptr;
    auto start = start_of(engine, path, segs, &stat);
    if (auto* e = std::get_if<std::string>(&start)) return *e;
    Cursor cur = std::get<Cursor>(start);
    const RefResolver resolver = scene_resolver(engine);
    if (stat) {
        if (segs.size() == 2) {
            auto e = stat->set(value, resolver);
            return e.empty() ? e : "'" + path + "': " + e;
        }
        if (!stat->target) return "'" + path + "': " + stat->name + " is not a reference";
        cur.at = stat->target();
    }
    // Built-in values: "obj/Transform.position", "obj/GameObject.active".
    if (auto* go = dynamic_cast<GameObject*>(cur.at); go && segs.size() - cur.next == 2 &&
                                                      is_builtin_owner(segs[cur.next])) {
        // Must come before the walk, which answers "GameObject.active" by reading it and would
        // leave `stopped` empty.
        auto e = set_builtin(*go, segs[cur.next], segs[cur.next + 1], value);
        return e.empty() ? e : "'" + path + "': " + e;
    }
    Cursor stopped;
    auto walked = walk(cur, segs, path, &stopped);
    if (auto* e = std::get_if<std::string>(&walked)) return *e;
    auto* comp = dynamic_cast<Component*>(stopped.at);
    if (!comp) {
        if (!stopped.at) return "'" + path + "': the reference on the way is null";
        // Reached when the walk went through a component, as in "Spinner.transform.position".
        if (auto* t = dynamic_cast<Transform*>(stopped.at)) {
            auto e = set_builtin(t->game_object(), "Transform", segs.back(), value);
            return e.empty() ? e : "'" + path + "': " + e;
        }
        // The walk stopped on a game object, as with "Ground/Spinner", where the last segment
        // names a component and not a field.
        return "'" + path + "': expected a component field at the end";
    }
    const TypeInfo& type = TypeRegistry::instance().of(*comp);
    const FieldInfo* f = type.find_field(segs.back());
    if (!f) return "'" + path + "': " + type.name + " has no field '" + segs.back() + "'";
    auto e = f->set(*comp, value, resolver);
    return e.empty() ? e : "'" + path + "': " + e;
}

} // namespace zk

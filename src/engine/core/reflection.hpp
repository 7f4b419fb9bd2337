#pragma once
// Reflection of component types: each type registers its name, its fields and its
// message handlers, so content files create components and set fields by name, the
// harness reads and writes them, templates copy them, and named messages reach them.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zk {

using Json = nlohmann::json;

/// Turns a reference written in content (a path or {"template": name}) into an object.
/// Returns null and fills `error` when it cannot.
using RefResolver = std::function<GameObject*(const Json& ref, std::string& error)>;
/// Maps an object of a copied tree to its copy; anything outside the tree maps to itself.
using RefRemap = std::function<Object*(Object*)>;

/// How a value of type T is written to and read from JSON.
template <class T, class = void> struct Codec;

struct FieldInfo {
    std::string name;
    std::string type_name;
    std::function<Json(const Component&)> get;
    /// Empty string on success, else what is wrong with the value.
    std::function<std::string(Component&, const Json&, const RefResolver&)> set;
    /// For reference fields: the object referred to (null when none).
    std::function<Object*(const Component&)> target;
    /// For fields holding references: points them into a copied tree.
    std::function<void(Component&, const RefRemap&)> remap;
    /// Copies the field's value from another component of the same type.
    std::function<void(Component&, const Component&)> copy;
    /// A count of what was drawn, not of what happened (a replay played without a
    /// window compares the battle without it).
    bool drawing_only = false;
};

struct MessageHandler {
    std::type_index arg;
    std::function<void(Component&, const void*)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type{typeid(void)};
    std::type_index base_type{typeid(void)};
    const TypeInfo* base = nullptr; // filled by the registry
    std::function<std::unique_ptr<Component>()> create; // empty for abstract types
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields; // this type's own, in registration order
    std::unordered_map<std::string, std::vector<MessageHandler>> messages;
    /// Which frame callbacks the type overrides (Component::Callback bits).
    unsigned callbacks = ~0u;

    /// Field by name, searched in this type then its bases.
    const FieldInfo* find_field(std::string_view field) const;
    /// All fields, bases first.
    std::vector<const FieldInfo*> all_fields() const;
    bool is_a(const TypeInfo& other) const;
    /// The handler of `message` for `arg`, searched from this type down to its bases.
    const MessageHandler* find_handler(std::string_view message, std::type_index arg) const;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();
    void add(TypeInfo info);
    const TypeInfo* find(std::string_view name);
    const TypeInfo* find(std::type_index type);
    /// The registered type of a live component (its most derived registered type).
    const TypeInfo& of(const Component& c);
    std::vector<const TypeInfo*> all();

private:
    void link();
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name_;
    std::unordered_map<std::type_index, TypeInfo*> by_type_;
    bool linked_ = false;
};

/// Run-wide static values readable and writable by name ("TankGame.Money").
struct StaticInfo {
    std::string name;
    std::string type_name;
    std::function<Json()> get;
    std::function<std::string(const Json&, const RefResolver&)> set;
    std::function<Object*()> target;
    /// Only the picture reads it (a display switch the player flips during a battle): a
    /// battle's state hash leaves it out, as it leaves out drawing-only fields.
    bool drawing_only = false;
};

class StaticRegistry {
public:
    static StaticRegistry& instance();
    void add(StaticInfo info) { statics_[info.name] = std::move(info); }
    const StaticInfo* find(std::string_view name) const;
    const std::map<std::string, StaticInfo, std::less<>>& all() const { return statics_; }

private:
    std::map<std::string, StaticInfo, std::less<>> statics_;
};

// ---------------------------------------------------------------------------
// Registration

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class C, class F> TypeBuilder& field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.type_name = Codec<F>::name();
        f.get = [member](const Component& c) {
            return Codec<F>::to_json(static_cast<const T&>(c).*member);
        };
        f.set = [member](Component& c, const Json& j, const RefResolver& r) {
            return Codec<F>::from_json(j, static_cast<T&>(c).*member, r);
        };
        f.copy = [member](Component& dst, const Component& src) {
            static_cast<T&>(dst).*member = static_cast<const T&>(src).*member;
        };
        if constexpr (Codec<F>::is_ref) {
            f.target = [member](const Component& c) -> Object* {
                return Codec<F>::target(static_cast<const T&>(c).*member);
            };
        }
        if constexpr (Codec<F>::has_refs) {
            f.remap = [member](Component& c, const RefRemap& m) {
                Codec<F>::remap(static_cast<T&>(c).*member, m);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }
    /// Marks the field registered last as a count of drawing only.
    TypeBuilder& drawing_only() {
        if (!info_.fields.empty()) info_.fields.back().drawing_only = true;
        return *this;
    }

    /// Handler of a named message with no argument.
    template <class C> TypeBuilder& message(const std::string& name, void (C::*fn)()) {
        info_.messages[name].push_back(
            {typeid(void), [fn](Component& c, const void*) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    /// Handler of a named message carrying one argument of type A.
    template <class C, class A> TypeBuilder& message(const std::string& name, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        info_.messages[name].push_back({typeid(Arg), [fn](Component& c, const void* a) {
                                            (static_cast<T&>(c).*fn)(*static_cast<const Arg*>(a));
                                        }});
        return *this;
    }

private:
    TypeInfo& info_;
};

namespace internal {
/// Frame callbacks T overrides, found from the class that declares each one, so the
/// frame loop never calls an empty default.
template <class T> unsigned overridden_callbacks() {
    unsigned bits = 0;
    if (!std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>) bits |= Component::kFixedUpdate;
    if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) bits |= Component::kUpdate;
    if (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>) bits |= Component::kLateUpdate;
    if (!std::is_same_v<decltype(&T::on_gui), void (Component::*)()>) bits |= Component::kGui;
    if (!std::is_same_v<decltype(&T::on_post_render), void (Component::*)()>) bits |= Component::kPostRender;
    return bits;
}
} // namespace internal

template <class T, class Base>
bool register_type(const char* name, void (*describe)(TypeBuilder<T>&)) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo info;
    info.name = name;
    info.type = typeid(T);
    info.base_type = std::is_same_v<T, Base> ? std::type_index(typeid(void)) : typeid(Base);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        info.create = [] { return std::make_unique<T>(); };
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>) {
        info.clone = [](const Component& c) {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
    }
    info.callbacks = internal::overridden_callbacks<T>();
    TypeBuilder<T> b(info);
    describe(b);
    TypeRegistry::instance().add(std::move(info));
    return true;
}

template <class T> bool register_static(const std::string& name, T* value, bool drawing_only = false) {
    StaticInfo s;
    s.name = name;
    s.drawing_only = drawing_only;
    s.type_name = Codec<T>::name();
    s.get = [value] { return Codec<T>::to_json(*value); };
    s.set = [value](const Json& j, const RefResolver& r) { return Codec<T>::from_json(j, *value, r); };
    if constexpr (Codec<T>::is_ref) s.target = [value]() -> Object* { return Codec<T>::target(*value); };
    StaticRegistry::instance().add(std::move(s));
    return true;
}

#define ZK_CAT_(a, b) a##b
#define ZK_CAT(a, b) ZK_CAT_(a, b)

/// Registers component type `Type` (derived from `Base`) under `Name`; the braces
/// that follow describe it: `{ t.field("speed", &Type::speed); }`.
#define ZK_REFLECT_NAMED(Type, Base, Name)                                                         \
    static void ZK_CAT(zk_describe_, __LINE__)(::zk::TypeBuilder<Type> & t);                      \
    [[maybe_unused]] static const bool ZK_CAT(zk_registered_, __LINE__) =                          \
        ::zk::register_type<Type, Base>(Name, &ZK_CAT(zk_describe_, __LINE__));                    \
    static void ZK_CAT(zk_describe_, __LINE__)([[maybe_unused]] ::zk::TypeBuilder<Type> & t)
#define ZK_REFLECT(Type, Base) ZK_REFLECT_NAMED(Type, Base, #Type)

/// Registers a run-wide static value under "Class.name".
#define ZK_STATIC(Name, Pointer)                                                                   \
    [[maybe_unused]] static const bool ZK_CAT(zk_static_, __LINE__) =                              \
        ::zk::register_static(Name, Pointer)
/// The same for a value only the picture reads (see StaticInfo::drawing_only).
#define ZK_DRAWING_STATIC(Name, Pointer)                                                           \
    [[maybe_unused]] static const bool ZK_CAT(zk_static_, __LINE__) =                              \
        ::zk::register_static(Name, Pointer, true)

// ---------------------------------------------------------------------------
// Codecs

template <class T> struct CodecBase {
    static constexpr bool is_ref = false;
    static constexpr bool has_refs = false;
};

std::string json_kind(const Json& j);

template <> struct Codec<bool> : CodecBase<bool> {
    static const char* name() { return "bool"; }
    static Json to_json(bool v) { return v; }
    static std::string from_json(const Json& j, bool& v, const RefResolver&) {
        if (!j.is_boolean()) return "expected a bool, found " + json_kind(j);
        v = j.get<bool>();
        return {};
    }
};

namespace internal {
/// The integer a JSON number holds when it is whole and within [lo, hi]; an error text
/// otherwise (a value out of range is refused, never wrapped or cut).
std::string integer_from_json(const Json& j, long long lo, unsigned long long hi,
                              long long& v_signed, unsigned long long& v_unsigned,
                              bool& is_unsigned);
/// A finite JSON number that fits a float (or a double when `is_double`).
std::string real_from_json(const Json& j, bool is_double, double& v);
} // namespace internal

/// A whole JSON number within [lo, hi]; nullopt for anything else (never cut or wrapped).
std::optional<long long> json_integer(const Json& j, long long lo, long long hi);
/// A finite JSON number that fits a float; nullopt for anything else.
std::optional<float> json_float(const Json& j);

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
    : CodecBase<T> {
    static const char* name() { return "int"; }
    static Json to_json(T v) { return v; }
    static std::string from_json(const Json& j, T& v, const RefResolver&) {
        long long s = 0;
        unsigned long long u = 0;
        bool is_unsigned = false;
        const long long lo =
            std::is_signed_v<T> ? static_cast<long long>(std::numeric_limits<T>::min()) : 0;
        const auto hi = static_cast<unsigned long long>(std::numeric_limits<T>::max());
        if (auto e = internal::integer_from_json(j, lo, hi, s, u, is_unsigned); !e.empty())
            return e;
        v = is_unsigned ? static_cast<T>(u) : static_cast<T>(s);
        return {};
    }
};

template <class T> struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> : CodecBase<T> {
    static const char* name() { return "float"; }
    static Json to_json(T v) { return v; }
    static std::string from_json(const Json& j, T& v, const RefResolver&) {
        double d = 0;
        if (auto e = internal::real_from_json(j, !std::is_same_v<T, float>, d); !e.empty())
            return e;
        v = static_cast<T>(d);
        return {};
    }
};

template <class T> struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> : CodecBase<T> {
    static const char* name() { return "enum"; }
    static Json to_json(T v) { return static_cast<long long>(v); }
    static std::string from_json(const Json& j, T& v, const RefResolver&) {
        if (!j.is_number_integer())
            return "expected an integer (enum value), found " + json_kind(j);
        using U = std::underlying_type_t<T>;
        U u{};
        if (auto e = Codec<U>::from_json(j, u, {}); !e.empty()) return e;
        v = static_cast<T>(u);
        return {};
    }
};

template <> struct Codec<std::string> : CodecBase<std::string> {
    static const char* name() { return "string"; }
    static Json to_json(const std::string& v) { return v; }
    static std::string from_json(const Json& j, std::string& v, const RefResolver&) {
        if (!j.is_string()) return "expected a string, found " + json_kind(j);
        v = j.get<std::string>();
        return {};
    }
};

namespace internal {
std::string floats_from_json(const Json& j, float* out, size_t n);
}

template <> struct Codec<Vec2> : CodecBase<Vec2> {
    static const char* name() { return "vec2"; }
    static Json to_json(const Vec2& v) { return Json::array({v.x, v.y}); }
    static std::string from_json(const Json& j, Vec2& v, const RefResolver&) {
        return internal::floats_from_json(j, &v.x, 2);
    }
};
template <> struct Codec<Vec3> : CodecBase<Vec3> {
    static const char* name() { return "vec3"; }
    static Json to_json(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static std::string from_json(const Json& j, Vec3& v, const RefResolver&) {
        return internal::floats_from_json(j, &v.x, 3);
    }
};
template <> struct Codec<Vec4> : CodecBase<Vec4> {
    static const char* name() { return "vec4"; }
    static Json to_json(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static std::string from_json(const Json& j, Vec4& v, const RefResolver&) {
        return internal::floats_from_json(j, &v.x, 4);
    }
};
template <> struct Codec<Color> : CodecBase<Color> {
    static const char* name() { return "color"; }
    static Json to_json(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static std::string from_json(const Json& j, Color& c, const RefResolver&) {
        float v[4] = {1, 1, 1, 1};
        if (j.is_array() && j.size() == 3) {
            if (auto e = internal::floats_from_json(j, v, 3); !e.empty()) return e;
        } else if (auto e = internal::floats_from_json(j, v, 4); !e.empty()) {
            return e;
        }
        c = {v[0], v[1], v[2], v[3]};
        return {};
    }
};
/// Rotations are written as Euler angles [x, y, z]; [x, y, z, w] is read as a quaternion.
template <> struct Codec<Quat> : CodecBase<Quat> {
    static const char* name() { return "rotation"; }
    static Json to_json(const Quat& q) { return Codec<Vec3>::to_json(to_euler(q)); }
    static std::string from_json(const Json& j, Quat& q, const RefResolver&) {
        float v[4];
        if (j.is_array() && j.size() == 4) {
            if (auto e = internal::floats_from_json(j, v, 4); !e.empty()) return e;
            q = glm::normalize(Quat(v[3], v[0], v[1], v[2]));
            return {};
        }
        if (auto e = internal::floats_from_json(j, v, 3); !e.empty()) return e;
        q = euler(v[0], v[1], v[2]);
        return {};
    }
};

namespace internal {
/// How a reference is written back: the object's path, {"template": name}, or null.
Json ref_to_json(const GameObject* go);
/// The component of type T on `go` (or the object or its transform).
template <class T> T* pick(GameObject* go) {
    if constexpr (std::is_same_v<T, GameObject>) return go;
    else if constexpr (std::is_same_v<T, Transform>) return &go->transform();
    else return go->get_component<T>();
}
template <class T> GameObject* owner_of(T* t) {
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) return t;
    else return &t->game_object();
}
std::string type_label(const std::type_info& t);
} // namespace internal

template <class T> struct Codec<Ref<T>> {
    static constexpr bool is_ref = true;
    static constexpr bool has_refs = true;
    static const char* name() { return "reference"; }
    static Json to_json(const Ref<T>& r) { return internal::ref_to_json(internal::owner_of(r.get())); }
    static std::string from_json(const Json& j, Ref<T>& r, const RefResolver& resolve) {
        if (j.is_null()) {
            r = nullptr;
            return {};
        }
        if (!resolve) return "references cannot be set here";
        std::string error;
        GameObject* go = resolve(j, error);
        if (!go) return error;
        T* t = internal::pick<T>(go);
        if (!t) return "object '" + go->path() + "' has no " + internal::type_label(typeid(T));
        r = t;
        return {};
    }
    static Object* target(const Ref<T>& r) { return r.get(); }
    static void remap(Ref<T>& r, const RefRemap& m) {
        if (T* t = r.get()) r = static_cast<T*>(m(t));
    }
};

template <class T> struct Codec<std::vector<T>> {
    static constexpr bool is_ref = false;
    static constexpr bool has_refs = Codec<T>::has_refs;
    static const char* name() { return "list"; }
    static Json to_json(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Codec<T>::to_json(e));
        return a;
    }
    static std::string from_json(const Json& j, std::vector<T>& v, const RefResolver& r) {
        if (!j.is_array()) return "expected a list, found " + json_kind(j);
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (auto e = Codec<T>::from_json(j[i], out[i], r); !e.empty())
                return "item " + std::to_string(i) + ": " + e;
        v = std::move(out);
        return {};
    }
    static void remap(std::vector<T>& v, const RefRemap& m) {
        if constexpr (Codec<T>::has_refs)
            for (auto& e : v) Codec<T>::remap(e, m);
    }
};

} // namespace zk

// ---------------------------------------------------------------------------
// Records: plain structs whose fields content sets by name, written as JSON objects.
//
//     struct VAconfig {
//         Curve acceleration, brake;
//         static void describe(zk::RecordBuilder<VAconfig>& r) {
//             r.field("acceleration", &VAconfig::acceleration).field("brake", &VAconfig::brake);
//         }
//     };
//
// A key missing from the JSON keeps the field's default; an unknown key is an error.

namespace zk {

template <class T> class RecordBuilder {
public:
    struct Field {
        std::string name;
        std::function<Json(const T&)> get;
        std::function<std::string(const Json&, T&, const RefResolver&)> set;
        std::function<void(T&, const RefRemap&)> remap;
    };
    template <class F> RecordBuilder& field(std::string name, F T::*member) {
        Field f;
        f.name = std::move(name);
        f.get = [member](const T& t) { return Codec<F>::to_json(t.*member); };
        f.set = [member](const Json& j, T& t, const RefResolver& r) { return Codec<F>::from_json(j, t.*member, r); };
        if constexpr (Codec<F>::has_refs)
            f.remap = [member](T& t, const RefRemap& m) { Codec<F>::remap(t.*member, m); };
        fields_.push_back(std::move(f));
        return *this;
    }
    const std::vector<Field>& fields() const { return fields_; }

private:
    std::vector<Field> fields_;
};

template <class T> concept Record = requires(RecordBuilder<T>& b) { T::describe(b); };

template <Record T> struct Codec<T> {
    static constexpr bool is_ref = false;
    static constexpr bool has_refs = true; // conservatively: a record may hold references
    static const char* name() { return "record"; }
    static const RecordBuilder<T>& info() {
        static const RecordBuilder<T> b = [] {
            RecordBuilder<T> r;
            T::describe(r);
            return r;
        }();
        return b;
    }
    static Json to_json(const T& v) {
        Json j = Json::object();
        for (const auto& f : info().fields()) j[f.name] = f.get(v);
        return j;
    }
    static std::string from_json(const Json& j, T& v, const RefResolver& r) {
        if (!j.is_object()) return "expected an object, found " + json_kind(j);
        T out = v;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const auto& fs = info().fields();
            auto f = std::find_if(fs.begin(), fs.end(), [&](const auto& x) { return x.name == it.key(); });
            if (f == fs.end()) return "unknown field '" + it.key() + "'";
            if (auto e = f->set(*it, out, r); !e.empty()) return it.key() + ": " + e;
        }
        v = std::move(out);
        return {};
    }
    static void remap(T& v, const RefRemap& m) {
        for (const auto& f : info().fields())
            if (f.remap) f.remap(v, m);
    }
};

} // namespace zk

#include "engine/math/curve.hpp"

namespace zk {

template <> struct Codec<Curve> : CodecBase<Curve> {
    static const char* name() { return "curve"; }
    static Json to_json(const Curve& c) {
        Json a = Json::array();
        for (const auto& k : c.keys()) a.push_back(Json::array({k.time, k.value}));
        return a;
    }
    static std::string from_json(const Json& j, Curve& c, const RefResolver&) {
        if (!j.is_array()) return "expected a list of [time, value] keys, found " + json_kind(j);
        std::vector<CurveKey> keys;
        for (size_t i = 0; i < j.size(); ++i) {
            float kv[2];
            if (auto e = internal::floats_from_json(j[i], kv, 2); !e.empty()) return "key " + std::to_string(i) + ": " + e;
            keys.push_back({kv[0], kv[1]});
        }
        c.set_keys(std::move(keys));
        return {};
    }
};

} // namespace zk

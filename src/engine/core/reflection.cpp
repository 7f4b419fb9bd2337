/*
 * Looks up component types, their fields and message handlers, and static values, and checks JSON
 * numbers on behalf of the codecs. Registrations go into a map by name and a map by C++ type; the
 * first lookup after one points each type at its base, and the field, handler and is_a searches
 * walk up that chain. The JSON readers report failure as text, an empty string meaning success,
 * and json_integer and json_float turn a failure into nullopt. type_label joins the two halves,
 * naming types in error messages and for unregistered components.
 */
#include "engine/core/reflection.hpp"

#include <cmath>
#include <limits>

#include <cxxabi.h>

namespace zk {

// The nearest type wins, so a derived field hides a base field of the same name. The pointer leads
// into the type's own `fields` vector.
const FieldInfo* TypeInfo::find_field(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::all_fields() const {
    std::vector<const TypeInfo*> chain;
    // Inserting at the front turns the derived-to-base walk into base-first order. A name declared
    // in both a type and its base is listed twice.
    for (const TypeInfo* t = this; t; t = t->base) chain.insert(chain.begin(), t);
    std::vector<const FieldInfo*> out;
    for (const TypeInfo* t : chain)
        for (const auto& f : t->fields) out.push_back(&f);
    return out;
}

// Compares addresses, so `other` has to be the registry's own entry and not a copy. A type counts
// as being itself.
bool TypeInfo::is_a(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

const MessageHandler* TypeInfo::find_handler(std::string_view message, std::type_index arg) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        auto it = t->messages.find(std::string(message));
        // A type that knows the message only with another argument type does not end the search
        // either; its bases are still tried. The match on `arg` is exact, and handlers without an
        // argument are stored under typeid(void).
        if (it == t->messages.end()) continue;
        for (const auto& h : it->second)
            if (h.arg == arg) return &h;
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
    // Built on first use, because registrations run from static initialisers in other source
    // files, whose order is not fixed.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::add(TypeInfo info) {
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    // The raw pointer has to be taken before the next line gives up `owned`. The TypeInfo stays at
    // the same heap address when ownership moves into by_name_.
    by_type_[owned->type] = owned.get();
    by_name_[owned->name] = std::move(owned);
    // Bases are resolved later, so a derived type may register before its base.
    linked_ = false;
}

void TypeRegistry::link() {
    if (linked_) return;
    for (auto& [name, info] : by_name_) {
        // A root type has typeid(void) as its base_type, which matches no entry, so its chain ends
        // in null. An unregistered base ends it the same way.
        auto it = by_type_.find(info->base_type);
        info->base = it == by_type_.end() ? nullptr : it->second;
    }
    linked_ = true;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    link();
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) {
    // Linking first means the returned type's `base` can be followed at once.
    link();
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

const TypeInfo& TypeRegistry::of(const Component& c) {
    if (const TypeInfo* t = find(typeid(c))) return *t;
    // An unregistered type (a test's own component): describe it by its C++ name.
    static std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> anonymous;
    // Kept per type, so repeated calls return the same description. It has no base, fields or
    // handlers, and its `callbacks` keeps the default with all bits set.
    auto& slot = anonymous[typeid(c)];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->name = internal::type_label(typeid(c));
        slot->type = typeid(c);
    }
    return *slot;
}

std::vector<const TypeInfo*> TypeRegistry::all() {
    link();
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : by_name_) out.push_back(info.get());
    return out;
}

StaticRegistry& StaticRegistry::instance() {
    static StaticRegistry registry;
    return registry;
}

const StaticInfo* StaticRegistry::find(std::string_view name) const {
    auto it = statics_.find(name);
    return it == statics_.end() ? nullptr : &it->second;
}

std::string json_kind(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "an unknown value";
    }
}

namespace internal {

// On success `is_unsigned` tells which of the two outputs holds the value; the other is left
// alone. Use neither after an error.
std::string integer_from_json(const Json& j, long long lo, unsigned long long hi,
                              long long& v_signed, unsigned long long& v_unsigned,
                              bool& is_unsigned) {
    const auto range = [&] {
        return "expected an integer in " + std::to_string(lo) + ".." + std::to_string(hi) +
               ", found " + j.dump();
    };
    is_unsigned = false;
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > hi) return range();
        v_unsigned = u;
        is_unsigned = true;
        return {};
    }
    if (j.is_number_integer()) {
        const auto s = j.get<long long>();
        // The sign is tested before the cast because -1 would become 2^64-1 and be refused as
        // above `hi`.
        if (s < lo || (s > 0 && static_cast<unsigned long long>(s) > hi)) return range();
        v_signed = s;
        return {};
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // 3.0 is taken as 3 and 3.5 is refused. Infinity equals its own floor, so it needs the
        // separate finite test.
        if (!std::isfinite(d) || d != std::floor(d))
            return "expected an integer, found " + j.dump();
        // Compared as doubles: 2^63 and 2^64 are exact there, the bounds below them may round up.
        if (d < static_cast<double>(lo) || d >= 18446744073709551616.0 ||
            d > static_cast<double>(hi))
            return range();
        // From 2^63 up the value does not fit a long long and converting it to one would be
        // undefined, so it is carried as unsigned.
        if (d >= 9223372036854775808.0) {
            v_unsigned = static_cast<unsigned long long>(d);
            is_unsigned = true;
        } else {
            v_signed = static_cast<long long>(d);
            // Checked again as integers because a bound can round up as a double: with `hi`
            // 9007199254740995 the comparison above uses 9007199254740996, lets that value
            // through, and it is refused here.
            if (v_signed < lo || (v_signed > 0 && static_cast<unsigned long long>(v_signed) > hi))
                return range();
        }
        return {};
    }
    return "expected an integer, found " + json_kind(j);
}

std::string real_from_json(const Json& j, bool is_double, double& v) {
    if (!j.is_number()) return "expected a number, found " + json_kind(j);
    const double d = j.get<double>();
    // 1e39 is refused for a float but accepted for a double. Lost precision is no error: 0.1
    // simply rounds when the caller narrows it.
    if (!std::isfinite(d) || (!is_double && std::fabs(d) > std::numeric_limits<float>::max()))
        return std::string("the number ") + j.dump() + " is out of range for a " +
               (is_double ? "double" : "float");
    v = d;
    return {};
}

} // namespace internal

std::optional<long long> json_integer(const Json& j, long long lo, long long hi) {
    long long s = 0;
    unsigned long long u = 0;
    bool is_unsigned = false;
    if (hi < lo ||
        !internal::integer_from_json(j, lo, static_cast<unsigned long long>(hi), s, u, is_unsigned)
             .empty())
        return std::nullopt;
    return is_unsigned ? static_cast<long long>(u) : s;
}

std::optional<float> json_float(const Json& j) {
    double d = 0;
    if (!internal::real_from_json(j, false, d).empty()) return std::nullopt;
    return static_cast<float>(d);
}

namespace internal {

std::string floats_from_json(const Json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n)
        return "expected a list of " + std::to_string(n) + " numbers, found " + json_kind(j);
    // Items are stored as they are read, so an error at item 2 leaves items 0 and 1 already
    // written. The Color and Quat codecs read into a local array for this reason.
    for (size_t i = 0; i < n; ++i) {
        double d = 0;
        if (auto e = real_from_json(j[i], false, d); !e.empty())
            return "item " + std::to_string(i) + ": " + e;
        out[i] = static_cast<float>(d);
    }
    return {};
}

Json ref_to_json(const GameObject* go) {
    if (!go) return nullptr;
    // The template form is used only for an object that has a template name and no engine; one
    // with an engine is written as its path.
    if (!go->template_name().empty() && !go->engine()) return Json{{"template", go->template_name()}};
    return go->path();
}

std::string type_label(const std::type_info& t) {
    if (const TypeInfo* info = TypeRegistry::instance().find(std::type_index(t))) return info->name;
    int status = 0;
    // The demangler allocates its result with malloc, so it is copied into `out` and then freed;
    // freeing null is harmless when it fails.
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : t.name();
    std::free(name);
    // Prefixes are removed once each, in this order, and only at the start: "zk::(anonymous
    // namespace)::Probe" becomes "Probe", while a "zk::" inside template arguments stays.
    for (const char* prefix : {"zk::", "(anonymous namespace)::"})
        if (out.rfind(prefix, 0) == 0) out = out.substr(std::string(prefix).size());
    return out;
}

} // namespace internal
} // namespace zk

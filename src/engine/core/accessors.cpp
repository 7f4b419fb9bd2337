/*
 * Maps an owner name and a field name to a read or a write on a GameObject or its Transform, with
 * JSON as the exchange form. Reads answer nullopt for a name they don't know, while writes answer
 * with an error text. More names can be read than written, because derived values such as
 * lossyScale have no setter here.
 */
#include "engine/core/accessors.hpp"

#include "engine/core/reflection.hpp"

namespace zk {

bool is_builtin_owner(const std::string& owner) { return owner == "GameObject" || owner == "Transform"; }

std::optional<Json> get_builtin(const GameObject& go, const std::string& owner, const std::string& f) {
    if (owner == "GameObject") {
        if (f == "name") return go.name;
        if (f == "tag") return go.tag.str();
        if (f == "layer") return go.layer;
        if (f == "active" || f == "activeSelf") return go.active_self();
        if (f == "activeInHierarchy") return go.active_in_hierarchy();
        return std::nullopt;
    }
    if (owner != "Transform") return std::nullopt;
    const Transform& t = go.transform();
    auto v3 = [](const Vec3& v) { return Codec<Vec3>::to_json(v); };
    if (f == "position") return v3(t.position());
    if (f == "rotation" || f == "eulerAngles") return v3(t.euler_angles());
    if (f == "localPosition") return v3(t.local_position());
    if (f == "localRotation" || f == "localEulerAngles") return v3(t.local_euler_angles());
    if (f == "localScale") return v3(t.local_scale());
    if (f == "lossyScale") return v3(t.lossy_scale());
    if (f == "forward") return v3(t.forward());
    if (f == "right") return v3(t.right());
    if (f == "up") return v3(t.up());
    if (f == "childCount") return t.child_count();
    // Gives the rotation without the detour through Euler angles, scalar part last. set_builtin
    // has no branch for this name.
    if (f == "quaternion") {
        const Quat q = t.rotation();
        return Json::array({q.x, q.y, q.z, q.w});
    }
    return std::nullopt;
}

std::string set_builtin(GameObject& go, const std::string& owner, const std::string& f, const Json& v) {
    // None of these values refers to another object, so the codecs get an empty resolver.
    const RefResolver none;
    if (owner == "GameObject") {
        if (f == "name") return Codec<std::string>::from_json(v, go.name, none);
        if (f == "tag") {
            // Decoded into a plain string first, so that go.tag is assigned only after a clean
            // decode.
            std::string tag = go.tag;
            std::string error = Codec<std::string>::from_json(v, tag, none);
            if (error.empty()) go.tag = tag;
            return error;
        }
        if (f == "layer") {
            int layer = 0;
            if (auto e = Codec<int>::from_json(v, layer, none); !e.empty()) return e;
            // Both ends are allowed: 31 passes, while 32 is refused and the old layer stays.
            if (layer < 0 || layer > 31) return "layer must be 0..31";
            go.layer = layer;
            return {};
        }
        if (f == "active" || f == "activeSelf") {
            bool on = true;
            if (auto e = Codec<bool>::from_json(v, on, none); !e.empty()) return e;
            go.set_active(on);
            return {};
        }
        return "GameObject has no settable value '" + f + "'";
    }
    if (owner != "Transform") return "unknown owner '" + owner + "'";
    Transform& t = go.transform();
    Vec3 x{0};
    Quat q{1, 0, 0, 0};
    if (f == "position" || f == "localPosition" || f == "localScale") {
        if (auto e = Codec<Vec3>::from_json(v, x, none); !e.empty()) return e;
        if (f == "position") t.set_position(x);
        else if (f == "localPosition") t.set_local_position(x);
        else t.set_local_scale(x);
        return {};
    }
    // Written through the Quat codec, although the same names read back as a Vec3 of Euler angles.
    if (f == "rotation" || f == "eulerAngles" || f == "localRotation" || f == "localEulerAngles") {
        if (auto e = Codec<Quat>::from_json(v, q, none); !e.empty()) return e;
        if (f == "rotation" || f == "eulerAngles") t.set_rotation(q);
        else t.set_local_rotation(q);
        return {};
    }
    // Names that can be read but not written, such as forward, childCount or quaternion, end here
    // too.
    return "Transform has no settable value '" + f + "'";
}

} // namespace zk

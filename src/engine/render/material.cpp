/*
 * Stores a material's colours, numbers and textures by property name, and turns materials into
 * JSON and back. Lookups of a missing property return a default and insert nothing, so reading
 * never affects equality. Parsing starts in material_from_json, which opens a content file when
 * given a name, and goes on to material_from_object, which applies the keys and calls back for a
 * base. Parse failures travel up as text, with outer calls adding the key or file they were
 * reading.
 */
#include "engine/render/material.hpp"
#include "engine/core/reflection.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"

namespace zk {

// A missing colour reads the same as a stored white; colors() tells the two apart.
Color Material::get_color(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::white() : it->second;
}

float Material::get_float(const std::string& property, float fallback) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? fallback : it->second;
}

// A slot whose pointer is null counts as no texture, though it still sits in the map with its
// offset and scale.
bool Material::has_texture(const std::string& property) const {
    auto it = textures_.find(property);
    return it != textures_.end() && it->second.texture;
}

// Loads before touching the map, so a failed load keeps the old texture and creates no slot.
// Replacing a texture keeps the slot's offset and scale.
bool Material::set_texture(const std::string& property, const std::string& texture_name, std::string& error) {
    auto tex = load_texture(texture_name, error);
    if (!tex) return false;
    auto& slot = textures_[property];
    slot.texture_name = texture_name;
    slot.texture = std::move(tex);
    return true;
}

void Material::set_texture(const std::string& property, std::shared_ptr<const Texture> texture) {
    auto& slot = textures_[property];
    // The name has to be taken first, since the next line moves the pointer away.
    slot.texture_name = texture ? texture->name : std::string();
    slot.texture = std::move(texture);
}

const Texture* Material::get_texture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second.texture.get();
}

Vec2 Material::get_texture_offset(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? Vec2(0) : it->second.offset;
}

void Material::set_texture_offset(const std::string& property, const Vec2& offset) {
    if (auto it = textures_.find(property); it != textures_.end()) it->second.offset = offset;
}

Vec2 Material::get_texture_scale(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? Vec2(1) : it->second.scale;
}

void Material::set_texture_scale(const std::string& property, const Vec2& scale) {
    if (auto it = textures_.find(property); it != textures_.end()) it->second.scale = scale;
}

void Material::copy_properties_from(const Material& other) {
    shader = other.shader;
    colors_ = other.colors_;
    floats_ = other.floats_;
    textures_ = other.textures_;
}

bool Material::operator==(const Material& o) const {
    if (name != o.name || shader != o.shader || colors_ != o.colors_ || floats_ != o.floats_) return false;
    // With equal sizes, finding each key of this map in the other proves that the key sets match.
    if (textures_.size() != o.textures_.size()) return false;
    for (const auto& [k, s] : textures_) {
        auto it = o.textures_.find(k);
        // Textures compare by name, not by pointer, so two Texture objects with the same name
        // count as equal.
        if (it == o.textures_.end() || it->second.texture_name != s.texture_name ||
            it->second.offset != s.offset || it->second.scale != s.scale)
            return false;
    }
    return true;
}

namespace {

std::string read_vec2(const Json& j, const char* key, Vec2& out) {
    if (!j.contains(key)) return {};
    if (auto e = internal::floats_from_json(j[key], &out.x, 2); !e.empty()) return std::string(key) + ": " + e;
    return {};
}

std::string read_slot(const Json& j, const std::string& prefix, const std::string& property, Material& m) {
    if (!j.contains(prefix)) return {};
    if (!j[prefix].is_string()) return prefix + ": expected a texture name, found " + json_kind(j[prefix]);
    std::string error;
    if (!m.set_texture(property, j[prefix].get<std::string>(), error)) return prefix + ": " + error;
    // Starting from the slot's present values lets an absent key keep what a base set: with a base
    // offset of (0.5, 0) and only main_texture and main_texture_scale given here, the offset stays
    // (0.5, 0). The slot exists by now, which the two setters below need.
    Vec2 off = m.get_texture_offset(property), scale = m.get_texture_scale(property);
    if (auto e = read_vec2(j, (prefix + "_offset").c_str(), off); !e.empty()) return e;
    if (auto e = read_vec2(j, (prefix + "_scale").c_str(), scale); !e.empty()) return e;
    m.set_texture_offset(property, off);
    m.set_texture_scale(property, scale);
    return {};
}

std::string material_from_object(const Json& j, Material& m) {
    static const std::map<std::string, ShaderKind> shaders{{"Standard", ShaderKind::Standard},
                                                           {"Unlit", ShaderKind::Unlit},
                                                           {"Transparent", ShaderKind::Transparent},
                                                           {"Additive", ShaderKind::Additive}};
    // Checks the keys before applying them, so an unknown one fails with `m` unchanged.
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const char* known[] = {"name", "shader", "color", "main_texture", "main_texture_offset",
                                      "main_texture_scale", "normal_map", "normal_map_offset",
                                      "normal_map_scale", "emission", "glossiness", "base"};
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) return "unknown material property '" + it.key() + "'";
    }
    // The base goes first because one given by name replaces `m` whole; the keys below then
    // override it. A base with shader Unlit and "Additive" here gives Additive.
    if (j.contains("base")) {
        if (auto e = material_from_json(j["base"], m); !e.empty()) return "base: " + e;
    }
    if (j.contains("name")) {
        if (!j["name"].is_string()) return "name: expected a string";
        m.name = j["name"].get<std::string>();
    }
    if (j.contains("shader")) {
        auto it = j["shader"].is_string() ? shaders.find(j["shader"].get<std::string>()) : shaders.end();
        if (it == shaders.end())
            return "shader: expected one of Standard, Unlit, Transparent, Additive, found " + j["shader"].dump();
        m.shader = it->second;
    }
    Color c = m.color();
    if (j.contains("color")) {
        if (auto e = Codec<Color>::from_json(j["color"], c, nullptr); !e.empty()) return "color: " + e;
        m.set_color(c);
    }
    if (j.contains("emission")) {
        Color em;
        if (auto e = Codec<Color>::from_json(j["emission"], em, nullptr); !e.empty()) return "emission: " + e;
        m.set_color("_EmissionColor", em);
    }
    if (j.contains("glossiness")) {
        if (!json_float(j["glossiness"])) return "glossiness: expected a number";
        m.set_float("_Glossiness", *json_float(j["glossiness"]));
    }
    if (auto e = read_slot(j, "main_texture", Material::kMainTex, m); !e.empty()) return e;
    if (auto e = read_slot(j, "normal_map", Material::kBumpMap, m); !e.empty()) return e;
    return {};
}

} // namespace

// An object is applied on top of `out`: keys it leaves out keep their values, and a failure
// partway can leave earlier keys applied. A name is read into a fresh material that reaches `out`
// only on success.
std::string material_from_json(const Json& j, Material& out) {
    if (j.is_object()) return material_from_object(j, out);
    if (!j.is_string()) return "expected a material name or object, found " + json_kind(j);
    const std::string name = j.get<std::string>();
    Engine* e = Engine::current_or_null();
    if (!e) return "material '" + name + "' cannot be read here";
    const std::string file = "materials/" + name + ".json";
    auto text = e->content().read_text(file);
    if (!text) return file + ": no such material file";
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return file + ": not a JSON object";
    Material m;
    // Set before the keys are applied, so a "name" key in the file wins over the file's own name.
    m.name = name;
    if (auto err = material_from_object(parsed, m); !err.empty()) return file + ": " + err;
    out = std::move(m);
    return {};
}

Json material_to_json(const Material& m) {
    static const char* shader_names[] = {"Standard", "Unlit", "Transparent", "Additive"};
    Json j = Json::object();
    if (!m.name.empty()) j["name"] = m.name;
    // Indexed by the enum's number, so the list must keep ShaderKind's order: Transparent is 2 and
    // picks the third name.
    j["shader"] = shader_names[static_cast<int>(m.shader)];
    j["color"] = Codec<Color>::to_json(m.color());
    for (const auto& [prop, slot] : m.textures()) {
        const std::string prefix = prop == Material::kMainTex ? "main_texture"
                                   : prop == Material::kBumpMap ? "normal_map"
                                                                : prop;
        j[prefix] = slot.texture_name;
        j[prefix + "_offset"] = Codec<Vec2>::to_json(slot.offset);
        j[prefix + "_scale"] = Codec<Vec2>::to_json(slot.scale);
    }
    // Written only when stored, since the getters' defaults would otherwise add a white emission
    // and a glossiness of 0 that the material never had.
    if (m.colors().count("_EmissionColor")) j["emission"] = Codec<Color>::to_json(m.get_color("_EmissionColor"));
    if (m.floats().count("_Glossiness")) j["glossiness"] = m.get_float("_Glossiness");
    return j;
}

} // namespace zk

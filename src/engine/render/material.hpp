#pragma once
// A material: the shader kind, colours, numbers and textures (each with an offset and
// a scale) a renderer draws with. Materials are values: a renderer owns its copies,
// so changing one object's material never changes another's.
//
// In content a material is either the name of a file content/materials/NAME.json or
// an object: {"shader": "Standard", "color": [r,g,b,a], "main_texture": "builtin:camo",
// "main_texture_offset": [u,v], "main_texture_scale": [u,v], "normal_map": "...",
// "normal_map_offset": [u,v], "emission": [r,g,b], "glossiness": 0.3}.

#include "engine/core/reflection.hpp"
#include "engine/render/texture.hpp"

#include <map>
#include <memory>
#include <string>

namespace zk {

enum class ShaderKind { Standard = 0, Unlit = 1, Transparent = 2, Additive = 3 };

struct TextureSlot {
    std::string texture_name;
    std::shared_ptr<const Texture> texture;
    Vec2 offset{0};
    Vec2 scale{1};
};

class Material {
public:
    static constexpr const char* kMainTex = "_MainTex";
    static constexpr const char* kBumpMap = "_BumpMap";

    std::string name;
    ShaderKind shader = ShaderKind::Standard;

    /// Main colour ("_Color").
    Color color() const { return get_color("_Color"); }
    void set_color(const Color& c) { set_color("_Color", c); }
    Color get_color(const std::string& property) const;
    void set_color(const std::string& property, const Color& c) { colors_[property] = c; }
    float get_float(const std::string& property, float fallback = 0) const;
    void set_float(const std::string& property, float v) { floats_[property] = v; }

    /// Whether the material has a texture property of that name ("_MainTex", "_BumpMap").
    bool has_texture(const std::string& property) const;
    /// Loads the texture by content name; false (error set) when it cannot be loaded.
    bool set_texture(const std::string& property, const std::string& texture_name, std::string& error);
    void set_texture(const std::string& property, std::shared_ptr<const Texture> texture);
    const Texture* get_texture(const std::string& property) const;
    Vec2 get_texture_offset(const std::string& property) const;
    /// Sets the offset of a texture property (nothing when the material has no such property).
    void set_texture_offset(const std::string& property, const Vec2& offset);
    Vec2 get_texture_scale(const std::string& property) const;
    void set_texture_scale(const std::string& property, const Vec2& scale);
    Vec2 main_texture_offset() const { return get_texture_offset(kMainTex); }
    void set_main_texture_offset(const Vec2& o) { set_texture_offset(kMainTex, o); }

    /// Copies every property (shader, colours, numbers, textures and their offsets)
    /// of `other` onto this material; the name stays.
    void copy_properties_from(const Material& other);

    const std::map<std::string, Color>& colors() const { return colors_; }
    const std::map<std::string, float>& floats() const { return floats_; }
    const std::map<std::string, TextureSlot>& textures() const { return textures_; }

    bool operator==(const Material& o) const;

private:
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, TextureSlot> textures_;
};

/// Reads a material from content (a file name or an inline object); empty string on success.
std::string material_from_json(const Json& j, Material& out);
Json material_to_json(const Material& m);

template <> struct Codec<Material> : CodecBase<Material> {
    static const char* name() { return "material"; }
    static Json to_json(const Material& m) { return material_to_json(m); }
    static std::string from_json(const Json& j, Material& m, const RefResolver&) {
        return material_from_json(j, m);
    }
};

} // namespace zk

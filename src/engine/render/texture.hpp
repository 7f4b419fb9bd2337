#pragma once
// Images on the CPU side (RGBA8). Content names them: "NAME" reads
// content/textures/NAME.png (or .jpg); "builtin:KIND" makes one of a few generated
// patterns (white, checker, grass, grass_blade, dirt, camo, tracks, noise, particle,
// flat_normal) or materials (ground, sand, brick, stone, plaster, concrete, roof, wood,
// rock, asphalt, metal, water, field).

#include "engine/math/math.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zk {

struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool repeat = true;
    uint64_t version = 1;

    Vec4 pixel(int x, int y) const;
};

/// The texture `name`, loaded or generated once and shared; null (with `error` set)
/// when it cannot be found or read.
std::shared_ptr<const Texture> load_texture(const std::string& name, std::string& error);
/// Where textures are read from (the running engine's content folder by default).
void set_texture_root(const std::filesystem::path& root);

} // namespace zk

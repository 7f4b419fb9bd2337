/*
 * Turns a texture name into shared RGBA pixels, either decoded from an image file or computed from
 * tiling noise and simple patterns. load_texture is the way in: it settles the root folder, looks
 * in a cache keyed by root and name, and on a miss calls generate for built-ins or reads the first
 * matching file. The patterns lean on fractal, which sums several layers of value_noise, which in
 * turn blends hashed lattice points. Both routes end in a Texture whose row 0 is the bottom of the
 * picture.
 */
#include "engine/render/texture.hpp"

#include "engine/math/hash.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"

#include <stb_image.h>

#include <map>
#include <optional>

namespace zk {

// Coordinates wrap on both axes, whatever `repeat` says. The second modulo is for negatives, whose
// remainder in C++ is negative: with width 4, x = -1 gives -1 and then 3. A texture without a size
// reads as white, which also keeps the modulo from dividing by zero.
Vec4 Texture::pixel(int x, int y) const {
    if (width <= 0 || height <= 0) return Vec4(1);
    x = ((x % width) + width) % width;
    y = ((y % height) + height) % height;
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

namespace {

// Held inside a function so that it is built on first use, whatever order static objects elsewhere
// start in. An empty optional means no override, which is not the same as an override set to an
// empty path.
std::optional<std::filesystem::path>& root_override() {
    static std::optional<std::filesystem::path> r;
    return r;
}

uint32_t hash(uint32_t x) { return mix_bits(x); }

/// Smooth value noise in 0..1, tiling every `period` cells.
float value_noise(float x, float y, int period, uint32_t seed) {
    // floor rather than a plain cast, so that negative coordinates round down and fx and fy stay
    // in 0..1.
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    auto at = [&](int a, int b) {
        // Lattice points wrap at `period`, so the right neighbour of the last cell is point 0 and
        // opposite edges meet without a seam.
        a = ((a % period) + period) % period;
        b = ((b % period) + period) % period;
        const uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u; // unsigned: wraps by design
        return static_cast<float>(hash(h ^ seed) & 0xffff) / 65535.0f;
    };
    // These weights have zero slope at 0 and 1, which hides the creases along lattice lines that
    // plain linear blending would show.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * sx;
    const float bot = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * sx;
    return top + (bot - top) * sy;
}

// Adds four octaves of 4, 8, 16 and 32 cells with weights 0.5, 0.25, 0.125 and 0.0625. The weights
// sum to 0.9375, so the division brings the result back to 0..1. The value repeats when u or v
// grows by 1, so callers may scale them by whole numbers, such as u * 2, and still tile; a
// fractional scale would leave a seam.
float fractal(float u, float v, uint32_t seed) {
    float sum = 0, amp = 0.5f;
    int period = 4;
    for (int o = 0; o < 4; ++o) {
        sum += amp * value_noise(u * period, v * period, period, seed + o);
        amp *= 0.5f;
        period *= 2;
    }
    return sum / 0.9375f;
}

// Fills in one pattern pixel by pixel. A kind that matches no branch comes out as noise, so
// load_texture checks the name against its own list first; a new kind needs both a branch here and
// an entry there.
std::shared_ptr<Texture> generate(const std::string& kind) {
    auto t = std::make_shared<Texture>();
    t->name = "builtin:" + kind;
    // The two constant kinds need no detail; the pixel sizes in the patterns below are chosen for
    // 128.
    const int n = kind == "white" || kind == "flat_normal" ? 4 : 128;
    t->width = t->height = n;
    t->rgba.resize(static_cast<size_t>(n) * n * 4);
    auto put = [&](int x, int y, Vec4 c) {
        uint8_t* p = &t->rgba[(static_cast<size_t>(y) * n + x) * 4];
        // The clamp matters because some patterns overshoot, such as ground at up to 1.02, which
        // would not fit in a byte. Adding 0.5 rounds to the nearest value.
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(clamp01(c[i]) * 255 + 0.5f);
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Sampled at pixel centres, so u and v stay strictly between 0 and 1 and u * 6 in the
            // blade pattern never reaches 6.
            const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
            Vec4 c(1);
            if (kind == "white") {
                c = Vec4(1);
            } else if (kind == "flat_normal") {
                c = Vec4(0.5f, 0.5f, 1, 1);
            } else if (kind == "checker") {
                // Squares of 16 pixels make eight a side; the even count keeps the alternation
                // going across the tile's edge.
                const bool odd = ((x / 16) + (y / 16)) % 2;
                c = odd ? Vec4(0.85f, 0.85f, 0.85f, 1) : Vec4(0.55f, 0.55f, 0.55f, 1);
            } else if (kind == "grass") {
                const float f = fractal(u, v, 11), g = fractal(u * 2, v * 2, 5);
                c = Vec4(0.22f + 0.18f * f, 0.42f + 0.25f * g, 0.12f + 0.08f * f, 1);
            } else if (kind == "dirt") {
                const float f = fractal(u, v, 23);
                c = Vec4(0.45f + 0.2f * f, 0.36f + 0.15f * f, 0.24f + 0.1f * f, 1);
            } else if (kind == "camo") {
                const float f = fractal(u, v, 41);
                c = f < 0.42f ? Vec4(0.33f, 0.38f, 0.22f, 1)
                    : f < 0.55f ? Vec4(0.46f, 0.43f, 0.30f, 1)
                                : Vec4(0.22f, 0.25f, 0.17f, 1);
            } else if (kind == "tracks") {
                const bool tread = (y / 8) % 2 == 0;
                c = tread ? Vec4(0.18f, 0.18f, 0.17f, 1) : Vec4(0.32f, 0.31f, 0.29f, 1);
            } else if (kind == "grass_blade") {
                // Six tapering blades of different heights; the rest is transparent.
                const int k = static_cast<int>(u * 6);
                const float t = u * 6 - static_cast<float>(k);
                const float h = 0.55f + 0.45f * static_cast<float>(hash(static_cast<uint32_t>(k) * 977u) & 0xff) / 255.0f;
                // The half-width shrinks evenly from 0.5 at the root to 0 at the tip. With h = 0.8
                // and v = 0.4 it is 0.25, so t from 0.25 to 0.75 is inside the blade. h is at
                // least 0.55, so the division is sound.
                const bool in = v < h && std::abs(t - 0.5f) < 0.5f * (1 - v / h);
                const float shade = 0.55f + 0.45f * v;
                c = Vec4(0.9f * shade, 1.0f * shade, 0.7f * shade, in ? 1.0f : 0.0f);
            } else if (kind == "particle") {
                const float d = glm::length(Vec2(u - 0.5f, v - 0.5f)) * 2;
                // d reaches about 1.41 in the corners. Without the clamp, 1 - d would be negative
                // there and squaring it would make the corners visible again.
                const float a = clamp01(1 - d);
                c = Vec4(1, 1, 1, a * a);
            } else if (kind == "ground") {
                // Neutral grain for ground whose colour comes from elsewhere (terrain bands).
                const float f = fractal(u, v, 61), g = fractal(u * 3, v * 3, 67);
                const float k = 0.78f + 0.16f * f + 0.08f * g;
                c = Vec4(k, k, k, 1);
            } else if (kind == "sand") {
                const float f = fractal(u, v, 71);
                // Six ripples over the tile, a whole number so that top and bottom meet; the noise
                // shifts the phase by up to 0.8 of a cycle to bend them.
                const float ripple = 0.5f + 0.5f * std::sin((v * 6 + f * 0.8f) * 2 * kPi);
                const float k = 0.86f + 0.08f * f + 0.05f * ripple;
                c = Vec4(0.93f * k, 0.82f * k, 0.6f * k, 1);
            } else if (kind == "brick") {
                // Eight courses of bricks, every other one offset by half a brick.
                const int row = y / 16;
                // Odd rows are shifted by 16 of a brick's 32 pixels. At x = 20, y = 20 the row is
                // 1 and the shifted x is 36, so the column is 1 and the pixel lies 4 into the
                // brick, past the 2 pixels of mortar.
                const int col = (x + (row % 2) * 16) / 32;
                const bool mortar = y % 16 < 2 || (x + (row % 2) * 16) % 32 < 2;
                const float f = fractal(u, v, 83);
                // Hashed from the row and column rather than the pixel, so the shade is constant
                // within a cell and differs between neighbours.
                const float tone = static_cast<float>(hash(static_cast<uint32_t>(row * 31 + col)) & 0xff) / 255.0f;
                c = mortar ? Vec4(0.72f, 0.7f, 0.66f, 1)
                           : Vec4(0.62f + 0.15f * tone + 0.1f * f, 0.3f + 0.08f * tone + 0.06f * f, 0.22f + 0.05f * f, 1);
            } else if (kind == "stone") {
                // Rough ashlar: large blocks of grey-brown stone with dark joints.
                const int row = y / 32;
                const int col = (x + (row % 2) * 24) / 48;
                const bool joint = y % 32 < 2 || (x + (row % 2) * 24) % 48 < 2;
                const float f = fractal(u, v, 89);
                const float tone = static_cast<float>(hash(static_cast<uint32_t>(row * 17 + col + 5)) & 0xff) / 255.0f;
                const float k = 0.62f + 0.18f * tone + 0.2f * f;
                c = joint ? Vec4(0.3f, 0.28f, 0.26f, 1) : Vec4(0.86f * k, 0.8f * k, 0.7f * k, 1);
            } else if (kind == "plaster") {
                const float f = fractal(u, v, 97), g = fractal(u * 4, v * 4, 101);
                // Only noise above 0.6 darkens the wall, by at most 0.096, which gives scattered
                // stains instead of an even mottling.
                const float k = 0.84f + 0.1f * f - 0.08f * std::max(0.0f, g - 0.6f) * 3;
                c = Vec4(k, k * 0.96f, k * 0.9f, 1);
            } else if (kind == "concrete") {
                const float f = fractal(u, v, 103);
                const bool seam = y % 64 < 1 || x % 64 < 1;
                const float k = (0.7f + 0.14f * f) * (seam ? 0.75f : 1.0f);
                c = Vec4(k, k, k * 0.98f, 1);
            } else if (kind == "roof") {
                // Overlapping tiles: rows of rounded tiles with a dark lower edge.
                const float rowf = static_cast<float>(y % 16) / 16;
                const int row = y / 16;
                const float across = static_cast<float>((x + (row % 2) * 8) % 16) / 16;
                const float bulge = std::sin(across * kPi);
                // Row 0 is the bottom of the picture, so rowf is 0 at a tile's lower edge. The
                // bulge counts for only 0.4 there and nearly in full at the top, which makes the
                // dark edge.
                const float k = 0.6f + 0.3f * bulge * (0.4f + 0.6f * rowf) + 0.08f * fractal(u, v, 107);
                c = Vec4(0.72f * k, 0.3f * k, 0.22f * k, 1);
            } else if (kind == "wood") {
                // Vertical planks with grain.
                const int plank = x / 21;
                const bool gap = x % 21 < 1;
                // The noise bends the grain lines, and adding the plank number shifts their phase
                // so that they do not run on unbroken from one plank to the next.
                const float grain = 0.5f + 0.5f * std::sin((u * 40 + fractal(u, v, 109) * 6 + plank) * 1.7f);
                const float tone = static_cast<float>(hash(static_cast<uint32_t>(plank + 77)) & 0xff) / 255.0f;
                const float k = (0.6f + 0.2f * tone + 0.12f * grain) * (gap ? 0.45f : 1.0f);
                c = Vec4(0.62f * k, 0.45f * k, 0.3f * k, 1);
            } else if (kind == "rock") {
                const float f = fractal(u, v, 113), g = fractal(u * 2, v * 2, 127);
                // Noise values from 0.47 to 0.53 form thin winding bands along the 0.5 contour,
                // and darkening those draws the cracks.
                const float crack = std::abs(g - 0.5f) < 0.03f ? 0.6f : 1.0f;
                const float k = (0.5f + 0.35f * f + 0.15f * g) * crack;
                c = Vec4(0.95f * k, 0.92f * k, 0.86f * k, 1);
            } else if (kind == "asphalt") {
                const float f = fractal(u * 2, v * 2, 131);
                // Of the 256 possible byte values, 241 to 255 pass, so roughly one pixel in 17
                // gets a bright speck.
                const float speck = (hash(static_cast<uint32_t>(x * 131 + y * 7)) & 0xff) > 240 ? 0.12f : 0.0f;
                const float k = 0.26f + 0.08f * f + speck;
                c = Vec4(k, k, k * 1.03f, 1);
            } else if (kind == "metal") {
                // Corrugated sheet: vertical ridges, a little rust.
                const float ridge = 0.75f + 0.25f * std::sin(u * 16 * 2 * kPi);
                // Rust starts where the noise passes 0.6 and covers at most 0.8 of the metal
                // colour.
                const float rust = std::max(0.0f, fractal(u, v, 137) - 0.6f) * 2;
                c = Vec4(glm::mix(Vec3(0.62f, 0.65f, 0.66f) * ridge, Vec3(0.5f, 0.3f, 0.18f), rust), 1);
            } else if (kind == "water") {
                const float f = fractal(u, v, 139), g = fractal(u * 2 + 0.3f, v * 2, 149);
                const float k = 0.85f + 0.15f * f + 0.1f * std::max(0.0f, g - 0.7f) * 3;
                c = Vec4(k, k, k, 1);
            } else if (kind == "field") {
                // Ploughed furrows in rows.
                const float furrow = 0.5f + 0.5f * std::sin(v * 12 * 2 * kPi);
                const float f = fractal(u, v, 151);
                const float k = 0.7f + 0.2f * furrow + 0.1f * f;
                c = Vec4(k, k, k, 1);
            } else { // noise
                const float f = fractal(u, v, 3);
                c = Vec4(f, f, f, 1);
            }
            put(x, y, c);
        }
    return t;
}

} // namespace

// Takes precedence over the engine's content folder from the next load on. Textures already handed
// out are unaffected.
void set_texture_root(const std::filesystem::path& root) { root_override() = root; }

std::shared_ptr<const Texture> load_texture(const std::string& name, std::string& error) {
    // Entries stay for the life of the program. Only successes are stored, so a file that was
    // missing is looked for again on the next call.
    static std::map<std::string, std::shared_ptr<const Texture>> cache;
    // With neither an override nor a running engine the root stays empty, and files are looked up
    // relative to the working directory.
    std::filesystem::path root;
    if (root_override()) root = *root_override();
    else if (Engine* e = Engine::current_or_null()) root = e->content().root();
    // Files are cached per root, so changing the root cannot return a picture from the old folder.
    // Built-ins do not depend on it and leave that part empty: "builtin:grass" has the key
    // "|builtin:grass".
    const std::string key = (name.rfind("builtin:", 0) == 0 ? std::string() : root.string()) + "|" + name;
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    if (name.rfind("builtin:", 0) == 0) {
        static const char* kinds[] = {"white", "flat_normal", "checker",  "grass",   "dirt",   "camo",
                                      "tracks", "particle",   "grass_blade", "noise", "ground", "sand",
                                      "brick", "stone",       "plaster",  "concrete", "roof",  "wood",
                                      "rock",  "asphalt",     "metal",    "water",   "field"};
        const std::string kind = name.substr(8);
        bool known = false;
        for (const char* k : kinds) known = known || kind == k;
        // Without this check a misspelt kind would silently become the noise pattern.
        if (!known) {
            error = "unknown built-in texture '" + name + "'";
            return nullptr;
        }
        auto t = generate(kind);
        cache[key] = t;
        return t;
    }
    // "NAME" is looked up in textures/, a resource path such as "texture/logo_en" from
    // the content root.
    std::vector<std::filesystem::path> candidates;
    // The order decides ties: all three extensions under textures/ come before the root itself, so
    // textures/NAME.tga wins over NAME.png in the root.
    for (const char* ext : {".png", ".jpg", ".tga"}) candidates.push_back(root / "textures" / (name + ext));
    for (const char* ext : {".png", ".jpg", ".tga"}) candidates.push_back(root / (name + ext));
    for (const auto& path : candidates) {
        const std::string ext = path.extension().string();
        std::error_code ec;
        // The error_code form does not throw; a path that cannot be examined counts as absent.
        if (!std::filesystem::exists(path, ec)) continue;
        int w = 0, h = 0, comp = 0;
        // The final 4 asks for RGBA whatever the file holds, which the row arithmetic below relies
        // on; comp receives the file's own channel count and is not used.
        stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &comp, 4);
        // A file that exists but cannot be decoded ends the search, so the caller hears about the
        // broken file instead of getting another candidate.
        if (!data) {
            error = path.lexically_relative(root).string() + ": cannot read the image (" +
                    (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
            return nullptr;
        }
        auto t = std::make_shared<Texture>();
        t->name = name;
        t->width = w;
        t->height = h;
        // Stored bottom row first, as GL samples it.
        t->rgba.resize(static_cast<size_t>(w) * h * 4);
        // The decoder delivers the top row first. With h = 3, y = 0 takes source row 2 and y = 2
        // takes row 0.
        for (int y = 0; y < h; ++y)
            std::copy(data + static_cast<size_t>(h - 1 - y) * w * 4, data + static_cast<size_t>(h - y) * w * 4,
                      t->rgba.begin() + static_cast<long>(y) * w * 4);
        stbi_image_free(data);
        cache[key] = t;
        return t;
    }
    error = "textures/" + name + ": no such texture (.png, .jpg or .tga)";
    return nullptr;
}

} // namespace zk

/*
 * Turns the JSON description of a map into a list of placed objects plus settings, or into the
 * first error met on the way. expand_map builds an Expander, which walks the sections in a fixed
 * order: terrain, water, battle, place, look. The terrain step fills a height grid, from an image
 * or from generate_heights, and later steps read it to set objects on the ground, so it has to
 * come first. The look step comes last because it searches the collected objects by name. The
 * section methods share one output list and one error slot, and return false once an error is
 * recorded, which ends the run.
 */
#include "engine/content/map.hpp"

#include "engine/content/content.hpp"
#include "engine/core/reflection.hpp"
#include "engine/math/hash.hpp"
#include "engine/physics/heightfield.hpp"
#include "engine/render/terrain.hpp"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace zk {

namespace {

// Keeps the low 24 bits because a float holds integers of that size exactly; both 0 and 1 can come
// out.
float unit_hash(uint32_t h) { return static_cast<float>(mix_bits(h) & 0xffffff) / static_cast<float>(0xffffff); }

/// Smooth value noise in 0..1 over cells of size 1.
float value_noise(float x, float z, uint32_t seed) {
    // floor, not a plain cast, so that cells continue evenly below zero: x = -0.3 lies in cell -1
    // with a fraction of 0.7, whereas a cast would put it in cell 0.
    const int xi = static_cast<int>(std::floor(x)), zi = static_cast<int>(std::floor(z));
    const float fx = x - static_cast<float>(xi), fz = z - static_cast<float>(zi);
    // Hash of one cell corner. The arithmetic is done unsigned, where wrapping is well defined, so
    // negative cells work too. Neighbouring cells ask for the same corners and get the same
    // values, which makes the noise continuous.
    auto at = [&](int a, int b) {
        return unit_hash(static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u ^ seed * 83492791u);
    };
    // The eased fractions have zero slope at 0 and 1, so no crease shows along the cell borders.
    const float sx = fx * fx * (3 - 2 * fx), sz = fz * fz * (3 - 2 * fz);
    const float top = at(xi, zi) + (at(xi + 1, zi) - at(xi, zi)) * sx;
    const float bot = at(xi, zi + 1) + (at(xi + 1, zi + 1) - at(xi, zi + 1)) * sx;
    return top + (bot - top) * sz;
}

/// Three octaves of value noise, 0..1.
float fractal_noise(float x, float z, uint32_t seed) {
    // The weights add up to 1, which keeps the sum in 0..1. Each octave has its own seed so that
    // the finer ones are not shrunken copies of the first.
    return (value_noise(x, z, seed) * 0.57f + value_noise(x * 2, z * 2, seed + 1) * 0.29f +
            value_noise(x * 4, z * 4, seed + 2) * 0.14f);
}

// Eased step from 0 at e0 to 1 at e1. The edges may be given in falling order, which turns the
// step round: smooth(0.75, 0.35, d) is 1 for d up to 0.35 and 0 from 0.75 on. They must differ,
// since their distance is the divisor.
float smooth(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

/// A number from a file used as a count or size: its whole part, or a value outside
/// every range checked after it when it does not fit an int (converting such a float
/// straight to an int is undefined).
int whole(float v) {
    // Written as a negated comparison so that NaN is caught as well and becomes the largest int.
    // For example 96.9 gives 96, 3e9 the largest int and -3e9 the smallest, so a range check made
    // afterwards turns the last two down.
    if (!(std::abs(v) < 2e9f)) return v < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Lenient lookup: a missing key, or a value json_float does not accept, silently gives the
// default. Expander::number is the strict counterpart that reports an error.
float num(const Json& j, const char* key, float def) {
    if (!j.is_object() || !j.contains(key)) return def;
    const auto v = json_float(j[key]);
    return v ? *v : def;
}

/// Strings "$self" and "$self/..." become the placed object's own path.
void replace_self(Json& j, const std::string& name) {
    // Only values are rewritten, at any depth; object keys stay as they are.
    if (j.is_string()) {
        const std::string& v = j.get_ref<const std::string&>();
        // substr(5) drops "$self" but keeps the slash: with the name "Tank2", "$self/Gun" becomes
        // "Tank2/Gun". The reference v points into j, so it must not be used once j has been
        // assigned.
        if (v == "$self") j = name;
        else if (v.rfind("$self/", 0) == 0) j = name + v.substr(5);
    } else if (j.is_array() || j.is_object()) {
        // Iterating a JSON object this way visits its values, so arrays and objects share the
        // loop.
        for (auto& item : j) replace_self(item, name);
    }
}

} // namespace

// Fills h with r * r heights in 0..1, row by row along z, and returns a message if the generator
// is unknown. r must be at least 2 because grid positions are divided by r - 1. Numbers of the
// wrong type fall back to their defaults, since they are read through num.
std::string generate_heights(const Json& s, int r, std::vector<float>& h) {
    // A missing or non-string generator means "hills"; only a string that matches no kind is an
    // error.
    const std::string kind = s.contains("generator") && s["generator"].is_string() ? s["generator"].get<std::string>() : "hills";
    const uint32_t seed = seed_bits(num(s, "seed", 1));
    const float freq = num(s, "frequency", 3);
    const float flat_centre = num(s, "flat_centre", 0.15f);
    const float flat_level = num(s, "flat_level", 0);
    const size_t n = static_cast<size_t>(r) * r;
    h.assign(n, 0);
    // Dividing by r - 1 puts the first sample at 0 and the last at exactly 1, so the grid reaches
    // both edges of the map.
    auto uv = [&](int x, int z) { return Vec2(static_cast<float>(x) / (r - 1), static_cast<float>(z) / (r - 1)); };
    if (kind == "hills" || kind == "island") {
        h = hill_heights(r, static_cast<int>(seed), freq, 0);
        if (kind == "island") {
            // Land inside `radius` (a fraction of the half-width, with a ragged noisy
            // shore) falling to the sea floor at the edge; the hills ride on a raised
            // plateau so that beaches form between the sea and the land.
            const float radius = num(s, "radius", 0.7f);
            const float plateau = num(s, "plateau", 0.25f);
            for (int z = 0; z < r; ++z)
                for (int x = 0; x < r; ++x) {
                    const Vec2 p = uv(x, z) - Vec2(0.5f);
                    // Distance from the centre, doubled so that it is 1 at the middle of a side
                    // and about 1.41 in a corner. The noise shifts it by at most 0.125 either way,
                    // which makes the shore ragged.
                    const float d = glm::length(p) * 2 + (fractal_noise(p.x * 5, p.y * 5, seed + 7) - 0.5f) * 0.25f;
                    // With the default radius of 0.7, land is full up to d = 0.58 and gone from d
                    // = 0.8.
                    const float land = 1 - smooth(radius - 0.12f, radius + 0.1f, d);
                    float& v = h[static_cast<size_t>(z) * r + x];
                    // The hills fade out sooner than the land does: at radius 0.7 they are full up
                    // to d = 0.35 and gone from 0.75. Near the shore only the plateau is left,
                    // scaled down by land.
                    v = land * (plateau + (1 - plateau) * v * smooth(radius + 0.05f, radius - 0.35f, d));
                }
        }
    } else if (kind == "dunes") {
        // Long ridges across `direction` (degrees), bent by noise, over a low swell.
        const float dir = num(s, "direction", 30) * kDeg2Rad;
        // Number of wave crests over one map width, as the sine below runs through one full period
        // for each unit of along * ridges.
        const float ridges = num(s, "ridges", 6);
        for (int z = 0; z < r; ++z)
            for (int x = 0; x < r; ++x) {
                const Vec2 p = uv(x, z);
                const float along = p.x * std::cos(dir) + p.y * std::sin(dir);
                // Added to the phase in whole periods, so the noise can push a ridge sideways by
                // up to two and a half wavelengths.
                const float bend = fractal_noise(p.x * 3, p.y * 3, seed) * 2.5f;
                const float ridge = 0.5f + 0.5f * std::sin((along * ridges + bend) * 2 * kPi);
                const float swell = fractal_noise(p.x * freq, p.y * freq, seed + 3);
                // Squaring the ridge narrows the crests and widens the troughs: a wave value of
                // 0.5 counts only as 0.25. The weights add up to 1.
                h[static_cast<size_t>(z) * r + x] = 0.55f * ridge * ridge + 0.45f * swell;
            }
    } else if (kind == "valley") {
        // Hills on both sides of a winding valley floor along z.
        const float width = num(s, "width", 0.14f);
        const float wind = num(s, "wind", 0.12f);
        h = hill_heights(r, static_cast<int>(seed), freq, 0);
        for (int z = 0; z < r; ++z)
            for (int x = 0; x < r; ++x) {
                const Vec2 p = uv(x, z);
                // The seed also shifts the phase of the bends, so different seeds move the
                // valley's course as well as its hills.
                const float centre = 0.5f + wind * std::sin(p.y * 2 * kPi + static_cast<float>(seed));
                const float d = std::abs(p.x - centre);
                float& v = h[static_cast<size_t>(z) * r + x];
                // With the default width of 0.14 the floor is level up to 0.07 from the centre
                // line and the sides reach full height at 0.35. The 0.45 keeps the sides raised
                // even where the hills themselves are at zero.
                v = smooth(width * 0.5f, width * 2.5f, d) * (0.45f + 0.55f * v);
            }
    } else if (kind == "basin") {
        // A bowl: flat floor, banks rising to a rim, noise on the banks.
        const float floor_radius = num(s, "radius", 0.55f);
        for (int z = 0; z < r; ++z)
            for (int x = 0; x < r; ++x) {
                const Vec2 p = uv(x, z) - Vec2(0.5f);
                // The larger of the two axis distances, not the length, so the bowl is square and
                // its rim follows the map's edges, where d is 1.
                const float d = std::max(std::abs(p.x), std::abs(p.y)) * 2;
                const float bank = smooth(floor_radius, 1.0f, d);
                h[static_cast<size_t>(z) * r + x] = bank * (0.6f + 0.4f * fractal_noise(p.x * 6, p.y * 6, seed));
            }
    } else if (kind == "plain") {
        for (int z = 0; z < r; ++z)
            for (int x = 0; x < r; ++x) {
                const Vec2 p = uv(x, z);
                h[static_cast<size_t>(z) * r + x] = fractal_noise(p.x * freq, p.y * freq, seed);
            }
    } else {
        return "unknown generator '" + kind + "' (hills, island, dunes, valley, basin, plain)";
    }
    // Fine noise on top, then the middle flattened to a level to fight on.
    const float noise = num(s, "noise", 0);
    const float noise_scale = num(s, "noise_scale", 12);
    // The test on noise sits in the loop condition, so without noise the whole pass is skipped.
    // Subtracting 0.5 makes the noise raise and lower the ground equally.
    for (int z = 0; z < r && noise > 0; ++z)
        for (int x = 0; x < r; ++x) {
            const Vec2 p = uv(x, z);
            h[static_cast<size_t>(z) * r + x] += noise * (fractal_noise(p.x * noise_scale, p.y * noise_scale, seed + 11) - 0.5f);
        }
    // Also keeps the two edges passed to smooth apart, as both would be 0 for a flat_centre of 0.
    if (flat_centre > 0)
        for (int z = 0; z < r; ++z)
            for (int x = 0; x < r; ++x) {
                const float d = glm::length(uv(x, z) - Vec2(0.5f));
                // With the default of 0.15 the ground is level within 0.15 map widths of the
                // centre and untouched from 0.3 outwards; in between it is blended.
                const float t = smooth(flat_centre, flat_centre * 2, d);
                float& v = h[static_cast<size_t>(z) * r + x];
                v = flat_level + (v - flat_level) * t;
            }
    // The noise and a flat_level from the file can both leave 0..1, so the clamp has to come after
    // them.
    for (float& v : h) v = clamp01(v);
    return {};
}

namespace {

// Holds the state of a single expansion: the objects collected so far, the ground they stand on
// and the first error. It keeps only a reference to the Content, which must outlive it.
class Expander {
public:
    Expander(const Content& content, std::string label) : content_(content), label_(std::move(label)) {}

    // Set at the first failure and then kept. While it is set, out may hold a half-built map and
    // must not be used.
    std::optional<ContentError> error;
    ExpandedMap out;

    void run(const Json& map);

private:
    // Returns false in every case so that callers can write "return fail(...)". Later calls do not
    // replace the first error. Without a file name, the error is put down to the map's own label.
    bool fail(const std::string& place, const std::string& message, const std::string& file = {}) {
        if (!error) error = ContentError{file.empty() ? label_ : file, place, message};
        return false;
    }
    // Reads exactly n numbers into v, which must have room for them. If an element is bad, the
    // ones before it have already been written, so v is only usable after a true result.
    bool floats(const Json& j, float* v, int n, const std::string& place) {
        if (!j.is_array() || static_cast<int>(j.size()) != n)
            return fail(place, "expected a list of " + std::to_string(n) + " numbers, found " + j.dump().substr(0, 60));
        for (int i = 0; i < n; ++i) {
            double d = 0;
            if (auto e = internal::real_from_json(j[static_cast<size_t>(i)], false, d); !e.empty())
                return fail(place + "/" + std::to_string(i), e);
            v[i] = static_cast<float>(d);
        }
        return true;
    }
    // A missing key counts as success and leaves v alone, so the caller's initial value of v is
    // the default.
    bool number(const Json& j, const char* key, float& v, const std::string& place) {
        if (!j.contains(key)) return true;
        double d = 0;
        if (auto e = internal::real_from_json(j[key], false, d); !e.empty()) return fail(place + "/" + key, e);
        v = static_cast<float>(d);
        return true;
    }
    // Also checks that j is an object at all. The section methods call it first and rely on that
    // for their later lookups by key.
    bool only_keys(const Json& j, const std::set<std::string>& keys, const std::string& place) {
        if (!j.is_object()) return fail(place, "expected an object, found " + json_kind(j));
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!keys.count(it.key())) return fail(place + "/" + pointer_key(it.key()), "unknown key '" + it.key() + "'");
        return true;
    }

    // Each of these turns one section into objects or edits to them. place is the JSON pointer of
    // that section and is extended on the way down, so that an error names the exact value.
    bool terrain(const Json& t, const std::string& place);
    bool water(const Json& w, const std::string& place);
    bool look(const Json& l, const std::string& place);
    bool battle(const Json& b, const std::string& place);
    bool part(const Json& name, const std::string& place);
    bool group(const Json& g, const std::string& place);

    /// World height of the ground at (x, z); 0 without a terrain.
    float ground(float x, float z) const {
        if (!field_.valid()) return 0;
        // The grid counts from its own corner, not from the middle of the map. With a size of 320
        // the origin is -160, so world x = 0 is 160 in the grid. origin_.y holds the z offset.
        return field_.height_at(x - origin_.x, z - origin_.y);
    }
    /// Lowest ground under a footprint of half-size (hx, hz) turned by `turn` degrees.
    float footing(float x, float z, float hx, float hz, float turn) const {
        // Tests the centre and the four turned corners. On a slope an object is thus set by the
        // lowest of these points and sinks in uphill, instead of hanging in the air downhill.
        float lo = ground(x, z);
        const float c = std::cos(turn * kDeg2Rad), s = std::sin(turn * kDeg2Rad);
        for (int i = 0; i < 4; ++i) {
            // Bit 0 of i picks the side in x and bit 1 the side in z, giving the four corners.
            const float ax = (i & 1 ? hx : -hx), az = (i & 2 ? hz : -hz);
            lo = std::min(lo, ground(x + ax * c + az * s, z - ax * s + az * c));
        }
        return lo;
    }
    // First object with that name, or null. The pointer leads into out.objects, so appending an
    // object can invalidate it; fetch it again after a push_back.
    Json* root(const std::string& name) {
        for (auto& o : out_objects())
            if (o.object.value("name", "") == name) return &o.object;
        return nullptr;
    }
    std::vector<MapObject>& out_objects() { return out.objects; }
    bool put_on_ground(Json& object, const Json& at, const std::string& place);

    const Content& content_;
    std::string label_;
    // Stays empty until terrain() fills it; ground() answers 0 until then.
    Heightfield field_;
    Vec2 origin_{0};
};

bool Expander::terrain(const Json& t, const std::string& place) {
    // The generator's keys are listed here too, because the whole section is handed on to
    // generate_heights, which does not look for unknown ones.
    static const std::set<std::string> keys = {
        "size", "height", "resolution", "generator", "seed", "frequency", "flat_centre", "flat_level",
        "noise", "noise_scale", "radius", "plateau", "direction", "ridges", "width", "wind",
        "height_image", "flat", "texture", "color", "tile", "bands", "cliff", "cliff_slope", "trees",
        "tree_kind", "grass", "foliage", "detail_min_height", "grass_distance"};
    if (!only_keys(t, keys, place)) return false;
    float size = 320, height = 16, res = 97;
    if (!number(t, "size", size, place) || !number(t, "height", height, place) || !number(t, "resolution", res, place))
        return false;
    if (size < 10 || size > 4000) return fail(place + "/size", "expected a size of 10..4000 metres");
    if (height < 0 || height > 500) return fail(place + "/height", "expected a height of 0..500 metres");
    // Converted before the range check, so the check sees the number that is really used: 513.9
    // becomes 513 and passes.
    const int r = whole(res);
    if (r < 2 || r > 513) return fail(place + "/resolution", "expected 2..513 samples a side");
    std::vector<float> h;
    if (t.contains("height_image")) {
        if (!t["height_image"].is_string()) return fail(place + "/height_image", "expected an image name");
        const std::string name = t["height_image"].get<std::string>();
        // Slashes are allowed, so images can lie in folders below maps/, but ".." is refused.
        if (name.empty() || name.find("..") != std::string::npos)
            return fail(place + "/height_image", "bad image name '" + name + "'");
        const std::string rel = "maps/" + name + ".png";
        int w = 0, ih = 0, comp = 0;
        // The last argument asks for a single grey channel whatever the image holds, so there is
        // one byte per pixel below. The buffer belongs to this function until stbi_image_free; a
        // return added in between would leak it.
        stbi_uc* px = stbi_load((content_.root() / rel).string().c_str(), &w, &ih, &comp, 1);
        if (!px) return fail(place + "/height_image", rel + ": cannot read the image");
        // Resampled (nearest) to the grid; the image's top row is the map's far (+z) edge.
        h.resize(static_cast<size_t>(r) * r);
        for (int z = 0; z < r; ++z)
            for (int x = 0; x < r; ++x) {
                // Scaled with integers: for 256 pixels and 97 samples, x = 96 reads column 96 *
                // 256 / 97 = 253. Rows are counted from the far end because z grows towards the
                // top of the image.
                const int ix = std::min(w - 1, x * w / r), iz = std::min(ih - 1, (r - 1 - z) * ih / r);
                h[static_cast<size_t>(z) * r + x] = px[static_cast<size_t>(iz) * w + ix] / 255.0f;
            }
        stbi_image_free(px);
    } else if (auto e = generate_heights(t, r, h); !e.empty()) {
        return fail(place + "/generator", e);
    }
    // Flat spots: pads for bases and buildings, [x, z, radius, height in metres].
    if (t.contains("flat")) {
        const Json& list = t["flat"];
        if (!list.is_array()) return fail(place + "/flat", "expected a list of [x, z, radius, height]");
        // The spots are applied in order, so where two overlap the later one is blended over the
        // earlier.
        for (size_t i = 0; i < list.size(); ++i) {
            float f[4];
            if (!floats(list[i], f, 4, place + "/flat/" + std::to_string(i))) return false;
            // Heights in the grid are fractions of the terrain's height: 4 metres on a terrain 16
            // high is 0.25. A height of 0 would divide by zero, so it gives level 0.
            const float level = height > 0 ? f[3] / height : 0;
            for (int z = 0; z < r; ++z)
                for (int x = 0; x < r; ++x) {
                    const float wx = -size / 2 + x * size / (r - 1), wz = -size / 2 + z * size / (r - 1);
                    const float d = std::hypot(wx - f[0], wz - f[1]);
                    // Level inside the radius, then a ramp: radius 10 blends out between 10 and 20
                    // metres. The added 4 leaves a ramp even for a radius of 0.
                    const float keep = smooth(f[2], f[2] * 1.6f + 4, d);
                    float& v = h[static_cast<size_t>(z) * r + x];
                    v = level + (v - level) * keep;
                }
        }
    }
    // Objects are placed on these unrounded heights, while the Terrain component gets them rounded
    // to four decimals. At a height of 16 metres the two differ by at most 0.8 millimetres.
    field_.size = Vec3(size, height, size);
    field_.resolution = r;
    field_.heights = h;
    origin_ = Vec2(-size / 2);

    Json comp = {{"type", "Terrain"}, {"size", {size, height, size}}, {"resolution", r}};
    Json heights = Json::array();
    for (float v : h) heights.push_back(std::round(v * 10000.0f) / 10000.0f);
    comp["heights"] = std::move(heights);
    Json material = {{"name", "ground"}, {"main_texture", t.value("texture", std::string("builtin:ground"))}};
    if (t.contains("color")) material["color"] = t["color"];
    comp["material"] = material;
    comp["texture_tile"] = num(t, "tile", 8);
    const int trees = whole(num(t, "trees", 0));
    if (trees < 0 || trees > 20000) return fail(place + "/trees", "expected 0..20000 trees");
    comp["tree_count"] = trees;
    comp["detail_density"] = num(t, "grass", 0);
    if (t.contains("grass_distance")) comp["detail_distance"] = t["grass_distance"];
    if (t.contains("bands")) {
        const Json& bands = t["bands"];
        if (!bands.is_array()) return fail(place + "/bands", "expected a list of [height, [r, g, b]]");
        Json flat = Json::array();
        for (size_t i = 0; i < bands.size(); ++i) {
            const std::string bp = place + "/bands/" + std::to_string(i);
            // The json_float test here is what allows the result to be dereferenced without
            // another check when the band is added.
            if (!bands[i].is_array() || bands[i].size() != 2 || !json_float(bands[i][0]))
                return fail(bp, "expected [height, [r, g, b]]");
            float c[3];
            if (!floats(bands[i][1], c, 3, bp + "/1")) return false;
            // Each band is flattened to four numbers: [0.5, [1, 0, 0]] becomes [0.5, 1, 0, 0].
            flat.push_back({*json_float(bands[i][0]), c[0], c[1], c[2]});
        }
        comp["color_bands"] = flat;
    }
    if (t.contains("cliff")) {
        float c[3];
        if (!floats(t["cliff"], c, 3, place + "/cliff")) return false;
        comp["cliff_color"] = {c[0], c[1], c[2], 1};
    }
    if (t.contains("cliff_slope")) comp["cliff_slope"] = t["cliff_slope"];
    if (t.contains("tree_kind")) {
        static const std::map<std::string, int> kinds = {{"pine", 0}, {"broadleaf", 1}, {"palm", 2}};
        // A value that is not a string takes the same way as an unknown name, so both give the one
        // message.
        const auto it = t["tree_kind"].is_string() ? kinds.find(t["tree_kind"].get<std::string>()) : kinds.end();
        if (it == kinds.end()) return fail(place + "/tree_kind", "expected pine, broadleaf or palm");
        comp["tree_kind"] = it->second;
    }
    if (t.contains("foliage")) {
        float c[3];
        if (!floats(t["foliage"], c, 3, place + "/foliage")) return false;
        comp["foliage_color"] = {c[0], c[1], c[2], 1};
    }
    if (t.contains("detail_min_height")) comp["detail_min_height"] = t["detail_min_height"];
    // The object sits at the grid's corner, which centres the terrain on the world origin. This
    // offset has to agree with origin_, or ground() would answer for a different spot than the one
    // shown.
    Json object = {{"name", "Terrain"}, {"position", {-size / 2, 0, -size / 2}},
                   {"components", Json::array({comp, {{"type", "TerrainCollider"}}})}};
    out.objects.push_back({object, place});
    return true;
}

bool Expander::water(const Json& w, const std::string& place) {
    if (!only_keys(w, {"level", "color", "extent"}, place)) return false;
    float level = 0, extent = 2000;
    if (!number(w, "level", level, place) || !number(w, "extent", extent, place)) return false;
    float c[4] = {0.16f, 0.36f, 0.45f, 0.78f};
    if (w.contains("color") && !floats(w["color"], c, 4, place + "/color")) return false;
    // The texture scale and the mesh scale below both grow with extent, so the pattern keeps its
    // size on the water: an extent of 2000 gives about 83.3 and 200.
    const Json material = {{"name", "water"},
                           {"shader", "Transparent"},
                           {"color", {c[0], c[1], c[2], c[3]}},
                           {"main_texture", "builtin:water"},
                           {"main_texture_scale", {extent / 24, extent / 24}}};
    Json object = {{"name", "Water"},
                   {"position", {0, level, 0}},
                   {"scale", {extent / 10, 1, extent / 10}},
                   {"components", Json::array({{{"type", "MeshFilter"}, {"mesh", "plane"}},
                                               {{"type", "MeshRenderer"}, {"materials", Json::array({material})}}})}};
    out.objects.push_back({object, place});
    return true;
}

// Looks for "Main Camera" and "Sun" among the objects collected so far, so it has to run after the
// parts and placements that may bring them.
bool Expander::look(const Json& l, const std::string& place) {
    if (!only_keys(l, {"sky", "horizon", "ambient", "fog", "fog_color", "sun", "sun_color", "sun_intensity", "shadows"},
                   place))
        return false;
    Json render = Json::object();
    for (const char* key : {"ambient", "fog_color"})
        if (l.contains(key)) {
            float c[3];
            if (!floats(l[key], c, 3, place + "/" + key)) return false;
            render[key] = {c[0], c[1], c[2]};
        }
    if (l.contains("fog")) {
        float f = 0;
        if (!number(l, "fog", f, place)) return false;
        render["fog_density"] = f;
    }
    // Written only if a key was given, so a look without render values leaves the settings
    // untouched.
    if (!render.empty()) out.settings["render"] = render;
    // The sky is the battle camera's; a map without one still has its colours checked.
    Json* cam = root("Main Camera");
    for (const auto& [key, field] : {std::pair{"sky", "sky_color"}, std::pair{"horizon", "horizon_color"}})
        if (l.contains(key)) {
            float c[3];
            if (!floats(l[key], c, 3, place + "/" + key)) return false;
            if (cam) (*cam)["overrides"][std::string("Camera.") + field] = {c[0], c[1], c[2], 1};
        }
    Json* sun = root("Sun");
    // Without a "Sun" from the map, one with a bare Light is added. The append may move the list,
    // so cam must not be used after it, and sun is taken anew from the end.
    if (!sun) {
        out.objects.push_back({{{"name", "Sun"}, {"components", Json::array({{{"type", "Light"}}})}}, place});
        sun = &out.objects.back().object;
    }
    if (l.contains("sun")) {
        float a[2];
        if (!floats(l["sun"], a, 2, place + "/sun")) return false;
        (*sun)["rotation"] = {a[0], a[1], 0};
    }
    if (l.contains("sun_color")) {
        float c[3];
        if (!floats(l["sun_color"], c, 3, place + "/sun_color")) return false;
        (*sun)["overrides"]["Light.color"] = {c[0], c[1], c[2], 1};
    }
    // Copied as they are; unlike the colours and angles, these two values are not checked here.
    if (l.contains("sun_intensity")) (*sun)["overrides"]["Light.intensity"] = l["sun_intensity"];
    if (l.contains("shadows")) (*sun)["overrides"]["Light.shadows"] = l["shadows"];
    return true;
}

// Reads a part file and merges it into the map: its objects are appended first, then its additions
// are applied. A part can therefore extend its own objects as well as those placed before it.
bool Expander::part(const Json& name, const std::string& place) {
    if (!name.is_string()) return fail(place, "expected the name of a part in maps/parts/");
    const std::string n = name.get<std::string>();
    if (n.empty() || n.find("..") != std::string::npos || n.find('/') != std::string::npos)
        return fail(place, "bad part name '" + n + "'");
    const std::string file = "maps/parts/" + n + ".json";
    const auto text = content_.read_text(file);
    if (!text) return fail(place, "no part '" + n + "' (" + file + ")");
    auto parsed = parse_json(*text, file);
    if (auto* e = std::get_if<ContentError>(&parsed)) {
        // The parser's error already names the part file, so it is taken over whole instead of
        // going through fail().
        if (!error) error = *e;
        return false;
    }
    const Json& j = std::get<Json>(parsed);
    if (!only_keys(j, {"objects", "components", "children", "overrides"}, "")) {
        // only_keys reports under the map's label, so the file is corrected here. This relies on
        // the error being the one just set, which holds because the run stops at the first
        // failure.
        error->file = file;
        return false;
    }
    if (j.contains("objects")) {
        if (!j["objects"].is_array()) return fail("/objects", "expected a list of objects", file);
        for (size_t i = 0; i < j["objects"].size(); ++i)
            out.objects.push_back({j["objects"][i], place + "/objects/" + std::to_string(i)});
    }
    // Additions to objects placed before: components, children and field values.
    for (const char* key : {"components", "children", "overrides"}) {
        if (!j.contains(key)) continue;
        if (!j[key].is_object()) return fail(std::string("/") + key, "expected {\"object name\": ...}", file);
        for (auto it = j[key].begin(); it != j[key].end(); ++it) {
            // The pointer stays good through the loop body, since only the found object is changed
            // and nothing is appended to the list.
            Json* target = root(it.key());
            const std::string p = std::string("/") + key + "/" + pointer_key(it.key());
            if (!target) return fail(p, "no object '" + it.key() + "' placed before this part", file);
            if (std::string(key) == "overrides") {
                if (!it->is_object()) return fail(p, "expected an object of \"path/Component.field\": value", file);
                // Overrides are set key by key: a later part replaces the value of the same field
                // and leaves the others alone.
                for (auto o = it->begin(); o != it->end(); ++o) (*target)["overrides"][o.key()] = *o;
            } else {
                if (!it->is_array()) return fail(p, "expected a list", file);
                // Lists are extended, not replaced. If the object has no such list yet, indexing
                // creates a null that push_back turns into an array.
                for (const Json& item : *it) (*target)[key].push_back(item);
            }
        }
    }
    return true;
}

// Meant to run once per object: the lift is read from the position's height, which is then
// overwritten with ground plus lift. A lift of 0.5 on ground at 3 gives 3.5, and a second run
// would add the ground again.
bool Expander::put_on_ground(Json& object, const Json& at, const std::string& place) {
    // [x, z] or [x, z, turn]; the object's own height is kept as its lift above ground.
    if (!at.is_array() || at.size() < 2 || at.size() > 3)
        return fail(place, "expected [x, z] or [x, z, turn]");
    float v[3] = {0, 0, 0};
    if (!floats(at, v, static_cast<int>(at.size()), place)) return false;
    float lift = 0;
    if (object.contains("position") && object["position"].is_array() && object["position"].size() == 3 &&
        json_float(object["position"][1]))
        lift = *json_float(object["position"][1]);
    object["position"] = {v[0], ground(v[0], v[1]) + lift, v[1]};
    // Without a turn the object keeps the rotation it had; with one, the whole rotation is
    // replaced.
    if (at.size() == 3) object["rotation"] = {0, v[2], 0};
    return true;
}

// The order matters: parts bring in the objects, moves put them on the ground, and "set" writes
// field values last, so it wins over overrides from the parts. Objects from the "place" section do
// not exist yet and cannot be reached from here.
bool Expander::battle(const Json& b, const std::string& place) {
    if (!only_keys(b, {"parts", "player", "ammo", "repair", "support", "move", "set"}, place)) return false;
    if (b.contains("parts")) {
        if (!b["parts"].is_array()) return fail(place + "/parts", "expected a list of part names");
        for (size_t i = 0; i < b["parts"].size(); ++i)
            if (!part(b["parts"][i], place + "/parts/" + std::to_string(i))) return false;
    }
    // Named spots of the shared battle part, put on the ground.
    Json moves = b.contains("move") ? b["move"] : Json::object();
    if (!moves.is_object()) return fail(place + "/move", "expected {\"object name\": [x, z, turn]}");
    for (const auto& [key, name] : {std::pair{"player", "62"}, std::pair{"ammo", "AmmoPoint"},
                                    std::pair{"repair", "RepairPoint"}, std::pair{"support", "SupportPoint"}})
        if (b.contains(key)) moves[name] = b[key];
    for (auto it = moves.begin(); it != moves.end(); ++it) {
        Json* target = root(it.key());
        if (!target) return fail(place + "/move/" + pointer_key(it.key()), "no object '" + it.key() + "' in the battle's parts");
        if (!put_on_ground(*target, *it, place + "/move/" + pointer_key(it.key()))) return false;
    }
    if (b.contains("set")) {
        const Json& set = b["set"];
        if (!set.is_object()) return fail(place + "/set", "expected {\"Object/path/Component.field\": value}");
        for (auto it = set.begin(); it != set.end(); ++it) {
            const std::string key = it.key();
            // The first slash parts the object from the path inside it: "Tank/Turret/Gun.speed"
            // sets "Turret/Gun.speed" on the object "Tank".
            const size_t slash = key.find('/');
            if (slash == std::string::npos)
                return fail(place + "/set/" + pointer_key(key), "expected \"Object/Component.field\"");
            Json* target = root(key.substr(0, slash));
            if (!target)
                return fail(place + "/set/" + pointer_key(key), "no object '" + key.substr(0, slash) + "' in the map");
            (*target)["overrides"][key.substr(slash + 1)] = *it;
        }
    }
    return true;
}

// Builds one base object, gathers every spot from "at", "line" and "scatter", then appends a copy
// of the base for each spot. The three sources can be combined; their order here decides how the
// copies are numbered.
bool Expander::group(const Json& g, const std::string& place) {
    static const std::set<std::string> keys = {"template", "object", "name", "at", "line", "scatter", "lift", "scale",
                                               "tag", "layer", "overrides", "components", "children", "active"};
    if (!only_keys(g, keys, place)) return false;
    // True when both or neither are given, as exactly one is needed.
    if (g.contains("template") == g.contains("object"))
        return fail(place, "a placement needs either a \"template\" or an \"object\"");
    Json base = g.contains("object") ? g["object"] : Json{{"template", g["template"]}};
    if (!base.is_object()) return fail(place + "/object", "expected an object");
    // A key on the placement replaces the object's own value as a whole; lists and overrides are
    // not merged.
    for (const char* key : {"tag", "layer", "overrides", "components", "children", "active"})
        if (g.contains(key)) base[key] = g[key];
    float lift = 0;
    if (!number(g, "lift", lift, place)) return false;
    float scale[3] = {1, 1, 1};
    const bool scaled = g.contains("scale");
    if (scaled && !floats(g["scale"], scale, 3, place + "/scale")) return false;
    std::string name = g.value("name", std::string());
    if (name.empty()) name = g.contains("template") && g["template"].is_string() ? g["template"].get<std::string>() : "Object";

    // Every spot: x, z, turn, and a scale factor on each axis.
    struct Spot {
        float x, z, turn;
        Vec3 s;
        std::string place;
    };
    std::vector<Spot> spots;
    if (g.contains("at")) {
        const Json& at = g["at"];
        if (!at.is_array()) return fail(place + "/at", "expected a list of [x, z, turn?, scale?]");
        for (size_t i = 0; i < at.size(); ++i) {
            const std::string sp = place + "/at/" + std::to_string(i);
            const Json& a = at[i];
            if (!a.is_array() || (a.size() != 2 && a.size() != 3 && a.size() != 4 && a.size() != 6))
                return fail(sp, "expected [x, z], [x, z, turn], [x, z, turn, scale] or [x, z, turn, sx, sy, sz]");
            float v[6] = {0, 0, 0, 1, 1, 1};
            if (!floats(a, v, static_cast<int>(a.size()), sp)) return false;
            // A single scale factor applies to all three axes: [x, z, turn, 2] gives 2, 2, 2.
            if (a.size() == 4) v[4] = v[5] = v[3];
            spots.push_back({v[0], v[1], v[2], Vec3(v[3], v[4], v[5]), sp});
        }
    }
    if (g.contains("line")) {
        const Json& l = g["line"];
        const std::string lp = place + "/line";
        if (!only_keys(l, {"from", "to", "count"}, lp)) return false;
        float a[2], b[2], count = 2;
        if (!l.contains("from") || !l.contains("to")) return fail(lp, "a line needs \"from\" and \"to\"");
        if (!floats(l["from"], a, 2, lp + "/from") || !floats(l["to"], b, 2, lp + "/to") || !number(l, "count", count, lp))
            return false;
        const int n = whole(count);
        if (n < 1 || n > 1000) return fail(lp + "/count", "expected 1..1000");
        // The x difference comes first, so a turn of 0 means along +z: a line from [0, 0] to [10,
        // 0] gives 90 degrees.
        const float turn = std::atan2(b[0] - a[0], b[1] - a[1]) * kRad2Deg;
        for (int i = 0; i < n; ++i) {
            // Both ends are included: a count of 3 gives 0, 0.5 and 1. A single object goes to the
            // middle, where n - 1 would be zero.
            const float t = n == 1 ? 0.5f : static_cast<float>(i) / static_cast<float>(n - 1);
            spots.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, turn, Vec3(1), lp});
        }
    }
    if (g.contains("scatter")) {
        const Json& s = g["scatter"];
        const std::string sp = place + "/scatter";
        if (!only_keys(s, {"count", "area", "seed", "scale", "clear", "min_height", "max_height", "turn"}, sp))
            return false;
        float count = 10, seedf = 1, lo_s = 1, hi_s = 1, min_h = -1e9f, max_h = 1e9f;
        // Two opposite corners: x and z of the first, then x and z of the second.
        float area[4] = {-100, -100, 100, 100};
        if (!number(s, "count", count, sp) || !number(s, "seed", seedf, sp) || !number(s, "min_height", min_h, sp) ||
            !number(s, "max_height", max_h, sp))
            return false;
        if (s.contains("area") && !floats(s["area"], area, 4, sp + "/area")) return false;
        if (s.contains("scale")) {
            float sc[2];
            if (!floats(s["scale"], sc, 2, sp + "/scale")) return false;
            lo_s = sc[0];
            hi_s = sc[1];
        }
        std::vector<Vec3> clear;
        if (s.contains("clear")) {
            if (!s["clear"].is_array()) return fail(sp + "/clear", "expected a list of [x, z, radius]");
            for (size_t i = 0; i < s["clear"].size(); ++i) {
                float c[3];
                if (!floats(s["clear"][i], c, 3, sp + "/clear/" + std::to_string(i))) return false;
                clear.emplace_back(c[0], c[1], c[2]);
            }
        }
        const int n = whole(count);
        if (n < 0 || n > 5000) return fail(sp + "/count", "expected 0..5000");
        // Only a literal false switches the random turn off; other values leave it on.
        const bool turn = !s.contains("turn") || s["turn"] != false;
        const uint32_t seed = seed_bits(seedf);
        // Tries a few times as many spots as wanted; the seed alone decides them.
        int made = 0;
        // Bounded so that an area with hardly any room cannot loop for long. When the tries run
        // out, fewer objects than asked for are placed.
        for (int k = 0; k < n * 8 && made < n; ++k) {
            // Depends on the seed and the number of the try, not on how many spots were accepted.
            // Offsets 0 to 4 from h give x, z, size, turn and wobble; a new random property needs
            // an offset of its own, or it would follow one of these.
            const uint32_t h = seed * 2654435761u + static_cast<uint32_t>(k) * 40503u;
            const float x = area[0] + (area[2] - area[0]) * unit_hash(h);
            const float z = area[1] + (area[3] - area[1]) * unit_hash(h + 1);
            bool ok = true;
            // The Vec3 is used as x, z and radius, so c.y is a z coordinate and c.z the radius to
            // stay out of.
            for (const Vec3& c : clear) ok = ok && std::hypot(x - c.x, z - c.y) > c.z;
            const float gh = ground(x, z);
            // The height limits are tested at the centre of the spot only, in world height.
            if (!ok || gh < min_h || gh > max_h) continue;
            const float f = lo_s + (hi_s - lo_s) * unit_hash(h + 2);
            // Height and depth are varied against each other: size 2 with a wobble of 1.1 gives a
            // scale of 2, 2.2, 1.8.
            const float wobble = 0.8f + 0.4f * unit_hash(h + 4);
            spots.push_back({x, z, turn ? unit_hash(h + 3) * 360 : 0, Vec3(f, f * wobble, f * (2 - wobble)), sp});
            ++made;
        }
    }
    if (spots.empty()) return fail(place, "a placement needs \"at\", \"line\" or \"scatter\"");
    for (size_t i = 0; i < spots.size(); ++i) {
        const Spot& s = spots[i];
        Json o = base;
        // A lone object keeps the plain name, several are numbered from 1: "Rock1", "Rock2".
        // Adding a second spot therefore renames the first, which matters to anything that looks
        // it up by name.
        o["name"] = spots.size() == 1 ? name : name + std::to_string(i + 1);
        // Has to follow the naming, and works on the copy: the base must keep its "$self" strings
        // for the next spot.
        replace_self(o, o["name"].get<std::string>());
        const Vec3 sc = Vec3(scale[0], scale[1], scale[2]) * s.s;
        // Two factors that each fit a float can still overflow when multiplied, for example 1e30
        // times 1e30, and JSON has no way to write infinity.
        if (!std::isfinite(sc.x) || !std::isfinite(sc.y) || !std::isfinite(sc.z))
            return fail(s.place, "the placement's scale times the spot's is out of range for a float");
        // The footprint is taken as one unit square before scaling, so a scale of 4 tests the
        // ground 2 metres to each side.
        const float y = footing(s.x, s.z, sc.x * 0.5f, sc.z * 0.5f, s.turn) + lift;
        o["position"] = {s.x, y, s.z};
        // A turn of 0 and a scale of 1 are not written, so a rotation or scale the base object
        // brings along survives. A "scale" on the placement is written even if it is 1.
        if (s.turn != 0) o["rotation"] = {0, s.turn, 0};
        if (scaled || sc != Vec3(1)) o["scale"] = {sc.x, sc.y, sc.z};
        out.objects.push_back({o, s.place});
    }
    return true;
}

// Stops at the first section that fails, leaving the error set. New sections that need the ground
// belong after terrain, and those that add objects belong before look.
void Expander::run(const Json& map) {
    if (!only_keys(map, {"terrain", "water", "look", "battle", "place"}, "/map")) return;
    if (map.contains("terrain") && !terrain(map["terrain"], "/map/terrain")) return;
    if (map.contains("water") && !water(map["water"], "/map/water")) return;
    if (map.contains("battle") && !battle(map["battle"], "/map/battle")) return;
    if (map.contains("place")) {
        const Json& p = map["place"];
        if (!p.is_array()) {
            fail("/map/place", "expected a list of placements");
            return;
        }
        for (size_t i = 0; i < p.size(); ++i)
            if (!group(p[i], "/map/place/" + std::to_string(i))) return;
    }
    if (map.contains("look") && !look(map["look"], "/map/look")) return;
}

} // namespace

std::variant<ExpandedMap, ContentError> expand_map(const Content& content, const Json& map, const std::string& label) {
    // A fresh Expander for each call, so no objects or errors carry over from one map to the next.
    Expander e(content, label);
    e.run(map);
    if (e.error) return *e.error;
    // The explicit move is needed because out is a member, which a return statement would
    // otherwise copy, height lists included.
    return std::move(e.out);
}

} // namespace zk

#pragma once
// Maps as data. A scene file may carry a "map" section instead of (or beside) its
// hand-written objects: the ground (a generator and its settings, or a height image),
// water, light and sky, the battle's parts (shared object lists from content/maps/parts/)
// and placements of templates by position lists, lines and seeded scatters. The loader
// expands the section into ordinary scene objects before the scene is built; every
// error names the scene file and the place in the section (or the part's file).

#include "engine/content/content_error.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <variant>
#include <vector>

namespace zk {

class Content;

struct MapObject {
    nlohmann::json object; // as a scene file writes an object
    std::string place;     // where in the map section it came from
};

struct ExpandedMap {
    nlohmann::json settings = nlohmann::json::object();
    std::vector<MapObject> objects;
};

/// Expands `map` (the "map" value of the scene file `label`).
std::variant<ExpandedMap, ContentError> expand_map(const Content& content, const nlohmann::json& map,
                                                   const std::string& label);

/// Heights in 0..1 (resolution x resolution, rows along z) of one of the ground
/// generators: "hills", "island", "dunes", "valley", "basin", "plain". `settings` holds
/// the generator's numbers (seed, frequency, flat_centre, ...); unknown names give an
/// error text, an empty one on success.
std::string generate_heights(const nlohmann::json& settings, int resolution, std::vector<float>& out);

} // namespace zk

#pragma once
// Content on disk: the scene table, scene files and templates (JSON), and text
// resources. A scene is built completely, in a staging list, before it replaces the
// running one, so a broken file never half-loads.

#include "engine/content/content_error.hpp"
#include "engine/core/game_object.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zk {

struct SceneEntry {
    std::string name;
    std::string file; // relative to content/scenes/
    int build_index = 0;
};

struct BuiltScene {
    std::vector<std::unique_ptr<GameObject>> objects;
    nlohmann::json settings = nlohmann::json::object();
};

template <class T> using ContentResult = std::variant<T, ContentError>;

// Limits on what a content file (or any other JSON the game reads) may ask for; each
// is named in the error when a file goes past it.
/// Deepest nesting of lists and objects in one JSON text.
constexpr int kMaxJsonDepth = 64;
/// Largest JSON file read.
constexpr size_t kMaxJsonBytes = 64u << 20;
/// Most objects one scene or template may build (templates included).
constexpr size_t kMaxSceneObjects = 100000;
/// Deepest chain of templates placing templates.
constexpr size_t kMaxTemplateDepth = 32;

/// The one JSON reader for outside data (content, input scripts, harness values).
/// Syntax errors, numbers too large for a double, nesting deeper than kMaxJsonDepth and
/// texts over kMaxJsonBytes become errors naming `label` and the line and column.
ContentResult<nlohmann::json> parse_json(std::string_view text, const std::string& label);
/// Whether `message` (of a parse_json error) is a plain syntax error.
bool is_json_syntax_error(const ContentError& e);
/// The byte offset of the first invalid UTF-8 sequence in `text`; nullopt when valid.
std::optional<size_t> first_invalid_utf8(std::string_view text);

class Content {
public:
    explicit Content(std::filesystem::path root);
    ~Content();

    const std::filesystem::path& root() const { return root_; }

    // --- scene table (content/scenes/scenes.json)
    const std::vector<SceneEntry>& scenes() const { return scenes_; }
    /// The table's own error, when it could not be read.
    const std::optional<ContentError>& table_error() const { return table_error_; }
    const SceneEntry* find_scene(std::string_view name) const;
    const SceneEntry* scene_at(int build_index) const;

    // --- building
    ContentResult<BuiltScene> build_scene(const SceneEntry& entry);
    /// Builds a scene from any file (tests, tools).
    ContentResult<BuiltScene> build_scene_file(const std::filesystem::path& file);
    /// Builds objects from JSON text as if it were a scene file named `label`.
    ContentResult<BuiltScene> build_scene_json(const std::string& text, const std::string& label);

    /// Whether a map's scenery is drawn through merged meshes (see static_batch.hpp);
    /// off only to compare against the unmerged drawing.
    bool merge_map_scenery = true;
    /// Side of the square patches of ground a map's scenery is merged by, in metres:
    /// large enough for few draw calls, small enough for the camera to skip patches
    /// out of view.
    static constexpr float kSceneryCell = 80;
    /// The finer patches of scenery parts that have lower-detail forms (rocks): each
    /// patch switches to them by its own distance, so few are drawn in full.
    static constexpr float kDetailSceneryCell = 30;

    // --- templates (content/templates/NAME.json), loaded once and kept
    ContentResult<const GameObject*> find_template(const std::string& name);
    /// Whether a reference is written {"template": name}.
    static bool is_template_ref(const nlohmann::json& ref);
    /// The root of the template such a reference names (content refers to templates
    /// but never changes them); null with `error` set when it cannot be loaded.
    GameObject* template_ref(const nlohmann::json& ref, std::string& error);

    // --- other resources
    /// Text of content/<relative>; nullopt when missing or unreadable.
    std::optional<std::string> read_text(const std::string& relative) const;

private:
    struct Template {
        std::vector<std::unique_ptr<GameObject>> objects; // root first
    };
    void load_table();

    std::filesystem::path root_;
    std::vector<SceneEntry> scenes_;
    std::optional<ContentError> table_error_;
    std::map<std::string, Template, std::less<>> templates_;
    std::vector<std::string> loading_; // templates being built, to catch cycles
    friend class SceneBuilder;
};

} // namespace zk

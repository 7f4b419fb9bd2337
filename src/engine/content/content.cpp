/*
 * Turns JSON text into staged GameObject trees for scenes and templates, and keeps the scene table
 * and the templates already built. Text first passes limits on size, nesting and number range,
 * then the JSON parser. A SceneBuilder then works in two passes: it creates objects, poses and
 * components while queueing field values, and sets those fields once the whole tree exists, so a
 * reference may point to an object listed later. A template is built the same way on first use,
 * cached, and cloned wherever a scene or another template places it. Failures travel back as a
 * ContentError with a file label and a place, and the staged objects are dropped with the failed
 * build.
 */
#include "engine/content/content.hpp"

#include "engine/content/map.hpp"
#include "engine/render/static_batch.hpp"

#include "engine/core/accessors.hpp"
#include "engine/core/clone.hpp"
#include "engine/core/reflection.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace zk {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored, so offsets in later errors match the file. An empty file
// gives an empty string, not nullopt: inserting nothing only marks the string stream as failed,
// while the file stream stays good.
std::optional<std::string> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

/// "line L, column C" of byte `at`.
std::string line_column(std::string_view text, size_t at) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

/// Looks for what the JSON parser itself would take badly: nesting deeper than the
/// limit (code that walks the value recurses) and numbers no double holds (the parser
/// throws on them). Strings are skipped; syntax is left to the parser.
std::optional<ContentError> check_json_limits(std::string_view text, const std::string& label) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // An escape takes the next byte with it, so the quote in \" does not end the string
            // and brackets after it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The count rises before the comparison, so 64 open lists and objects pass and the
            // 65th is refused. Closing brackets without an opener just push the count below zero;
            // the parser reports them.
            if (++depth > kMaxJsonDepth)
                return ContentError{label, line_column(text, i),
                                    "nested more than " + std::to_string(kMaxJsonDepth) +
                                        " lists and objects deep"};
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // Takes the longest run of characters a number may contain, without checking their
            // order. A malformed run such as 1-2 gets through here and is left to the parser.
            size_t end = i;
            while (end < text.size() &&
                   (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                    text[end] == '+' || text[end] == '.' || text[end] == 'e' || text[end] == 'E'))
                ++end;
            const std::string number(text.substr(i, end - i));
            // A value beyond the range of a double comes back as infinity: 1e999 is refused, 1e308
            // passes.
            const double v = std::strtod(number.c_str(), nullptr);
            if (!std::isfinite(v))
                return ContentError{label, line_column(text, i),
                                    "the number " + number.substr(0, 40) + " is too large"};
            // The loop's own ++i then lands on the first character after the number.
            i = end - 1;
        }
    }
    return std::nullopt;
}

} // namespace

// Walks the text one sequence at a time and returns the offset of the lead byte of the first bad
// one, even when a later byte of that sequence is at fault. The bytes E2 82 AC give cp = 2, then
// 0x82, then 0x20AC, which is at least 0x800 and so a valid three-byte form.
std::optional<size_t> first_invalid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        size_t len;
        unsigned min;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte fixes the length, the payload bits it carries, and the smallest code
            // point that needs that length; `min` is used below to refuse overlong forms.
            len = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is invalid; this test also keeps the loop
        // below from reading past the buffer.
        if (i + len > n) return i;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below 0x80), code points past the Unicode
        // range, and the surrogate halves, which UTF-8 may not encode.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += len;
    }
    return std::nullopt;
}

// The order matters: size is tested before anything scans the text, and the limits before the
// parser builds a value that recursive code will walk. Exceptions of the JSON library end here and
// become errors.
ContentResult<Json> parse_json(std::string_view text, const std::string& label) {
    if (text.size() > kMaxJsonBytes)
        return ContentError{label, "",
                            "larger than " + std::to_string(kMaxJsonBytes >> 20) + " MiB"};
    if (auto e = check_json_limits(text, label)) return *e;
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Cuts the library's own prefix, which has its own position, so the message starts with
        // "syntax error". is_json_syntax_error() depends on that exact beginning. The parser
        // counts bytes from 1, hence the step back by one for the position.
        std::string what = e.what();
        if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
        return ContentError{label, line_column(text, e.byte ? e.byte - 1 : 0), "bad JSON: " + what};
    } catch (const Json::exception& e) {
        return ContentError{label, "", std::string("bad JSON: ") + e.what()};
    }
}

// Compares the prefix that parse_json() writes, so the two texts must change together. Errors from
// the size, depth and number limits do not match it.
bool is_json_syntax_error(const ContentError& e) {
    return e.message.rfind("bad JSON: syntax error", 0) == 0;
}

namespace {

ContentResult<Json> load_json(const fs::path& path, const std::string& label) {
    auto text = read_file(path);
    if (!text) return ContentError{label, "", "cannot read the file"};
    return parse_json(*text, label);
}

} // namespace

/// Builds object trees from scene or template JSON into a staging list.
class SceneBuilder {
public:
    SceneBuilder(Content& content, std::string file, ObjectList& out)
        : content_(content), file_(std::move(file)), out_(out) {}

    /// Template builds resolve references inside the tree from its root.
    GameObject* scope_root = nullptr;
    std::optional<ContentError> error;

    GameObject* object(const Json& j, const std::string& place, GameObject* parent);
    void apply_fields();

private:
    // A field value waiting for apply_fields(). Either `owner` and `builtin` are set and `field`
    // is null, or `component` and `field` are set and `owner` is empty; an empty `owner` is what
    // tells the two kinds apart.
    struct PendingField {
        Ref<Component> component;
        GameObject* object; // for built-in values
        std::string owner;  // "GameObject"/"Transform" for built-ins
        const FieldInfo* field;
        Json value;
        std::string place;
        std::string builtin; // the built-in value's name
    };

    // Returns false so that the bool methods can write `return fail(...)`. Later calls leave the
    // first error in place, which is usually the one that caused the rest.
    bool fail(const std::string& place, const std::string& message) {
        if (!error) error = ContentError{file_, place, message};
        return false;
    }
    bool components(GameObject& go, const Json& list, const std::string& place);
    bool pose(GameObject& go, const Json& j, const std::string& place);
    bool overrides(GameObject& root, const Json& j, const std::string& place);
    GameObject* resolve(const Json& ref, std::string& err);

    Content& content_;
    std::string file_;
    ObjectList& out_;
    std::vector<PendingField> pending_;
};

// Touches only the keys that are present, so an object placed from a template keeps the copied
// value for every key left out. These values hold no references to other objects and can be set at
// once, which is why the resolver is empty.
bool SceneBuilder::pose(GameObject& go, const Json& j, const std::string& place) {
    static const RefResolver none;
    Transform& t = go.transform();
    if (j.contains("position")) {
        Vec3 p;
        if (auto e = Codec<Vec3>::from_json(j["position"], p, none); !e.empty())
            return fail(place + "/position", e);
        t.set_local_position(p);
    }
    if (j.contains("rotation")) {
        Quat q;
        if (auto e = Codec<Quat>::from_json(j["rotation"], q, none); !e.empty())
            return fail(place + "/rotation", e);
        t.set_local_rotation(q);
    }
    if (j.contains("scale")) {
        Vec3 s;
        if (auto e = Codec<Vec3>::from_json(j["scale"], s, none); !e.empty())
            return fail(place + "/scale", e);
        t.set_local_scale(s);
    }
    if (j.contains("name")) {
        if (!j["name"].is_string()) return fail(place + "/name", "expected a string, found " + json_kind(j["name"]));
        go.name = j["name"].get<std::string>();
    }
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) return fail(place + "/tag", "expected a string, found " + json_kind(j["tag"]));
        go.tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
        const auto l = json_integer(j["layer"], 0, 31);
        if (!l)
            return fail(place + "/layer",
                        "expected a layer number 0..31, found " + j["layer"].dump());
        go.layer = static_cast<int>(*l);
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) return fail(place + "/active", "expected a bool, found " + json_kind(j["active"]));
        go.set_active(j["active"].get<bool>());
    }
    return true;
}

// Each entry creates a new component, also on an object copied from a template that already has
// one of that type; changing an existing one is the job of overrides().
bool SceneBuilder::components(GameObject& go, const Json& list, const std::string& place) {
    if (!list.is_array()) return fail(place, "expected a list of components");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& cj = list[i];
        const std::string cplace = place + "/" + std::to_string(i);
        if (!cj.is_object()) return fail(cplace, "expected a component object");
        if (!cj.contains("type") || !cj["type"].is_string())
            return fail(cplace, "a component needs a \"type\"");
        const std::string type_name = cj["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::instance().find(type_name);
        if (!type) return fail(cplace + "/type", "unknown component '" + type_name + "'");
        if (!type->create) return fail(cplace + "/type", "component '" + type_name + "' cannot be created");
        auto comp = type->create();
        Component* raw = comp.get();
        // The object takes ownership here; `raw` is kept to reach the component afterwards.
        go.attach(std::move(comp));
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string key = it.key();
            if (key == "type") continue;
            const std::string fplace = cplace + "/" + pointer_key(key);
            // The enabled state belongs to every component rather than to the type's field list,
            // and needs no reference, so it is set now instead of being queued.
            if (key == "enabled") {
                if (!it->is_boolean()) return fail(fplace, "expected a bool, found " + json_kind(*it));
                raw->set_enabled(it->get<bool>());
                continue;
            }
            const FieldInfo* field = type->find_field(key);
            if (!field) return fail(fplace, "unknown field '" + key + "' of " + type_name);
            pending_.push_back({raw, &go, "", field, *it, fplace, ""});
        }
    }
    return true;
}

// Keys are split at the last slash, then at the first dot after it. "Arm/Hand/Light.range" gives
// the path "Arm/Hand", the component "Light" and the field "range"; "Light.range" means the root
// itself. Looking for the dot only after the slash lets object names in the path contain dots.
bool SceneBuilder::overrides(GameObject& root, const Json& j, const std::string& place) {
    if (!j.is_object()) return fail(place, "expected an object of \"path/Component.field\": value");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string key = it.key();
        const std::string oplace = place + "/" + pointer_key(key);
        const size_t slash = key.rfind('/');
        const std::string path = slash == std::string::npos ? "" : key.substr(0, slash);
        const std::string rest = slash == std::string::npos ? key : key.substr(slash + 1);
        const size_t dot = rest.find('.');
        if (dot == std::string::npos) return fail(oplace, "expected \"path/Component.field\"");
        const std::string comp_name = rest.substr(0, dot), field_name = rest.substr(dot + 1);
        Transform* at = path.empty() ? &root.transform() : root.transform().find(path);
        if (!at) return fail(oplace, "no object '" + path + "' in '" + root.name + "'");
        GameObject& go = at->game_object();
        // Values of the object itself or its transform have no component or FieldInfo, so they are
        // queued by owner and name.
        if (is_builtin_owner(comp_name)) {
            pending_.push_back({nullptr, &go, comp_name, nullptr, *it, oplace, field_name});
            continue;
        }
        const TypeInfo* type = TypeRegistry::instance().find(comp_name);
        if (!type) return fail(oplace, "unknown component '" + comp_name + "'");
        Component* target = nullptr;
        // Takes the first component whose type is the named one or derives from it, so a key may
        // name a base type. With several matches only the first can be reached.
        for (auto& c : go.components())
            if (TypeRegistry::instance().of(*c).is_a(*type)) {
                target = c.get();
                break;
            }
        if (!target) return fail(oplace, "object '" + go.path() + "' has no " + comp_name);
        if (field_name == "enabled") { // as in a component list: switches a template's part off
            if (!it->is_boolean()) return fail(oplace, "expected a bool, found " + json_kind(*it));
            target->set_enabled(it->get<bool>());
            continue;
        }
        // Looks the field up on the component's actual type, so a key that names a base type can
        // still set a field of the derived one.
        const FieldInfo* field = TypeRegistry::instance().of(*target).find_field(field_name);
        if (!field) return fail(oplace, "unknown field '" + field_name + "' of " + comp_name);
        pending_.push_back({target, &go, "", field, *it, oplace, ""});
    }
    return true;
}

// Builds one object and its subtree, and returns null only after an error has been recorded.
// Unknown keys are refused up front, so a misspelt key is reported rather than ignored.
GameObject* SceneBuilder::object(const Json& j, const std::string& place, GameObject* parent) {
    static const std::set<std::string> keys = {"name",     "tag",      "layer",    "active",
                                               "position", "rotation", "scale",    "components",
                                               "children", "template", "overrides", "keep"};
    if (!j.is_object()) {
        fail(place, "expected an object, found " + json_kind(j));
        return nullptr;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!keys.count(it.key())) {
            fail(place + "/" + pointer_key(it.key()), "unknown key '" + it.key() + "'");
            return nullptr;
        }

    GameObject* go = nullptr;
    if (j.contains("template")) {
        if (!j["template"].is_string()) {
            fail(place + "/template", "expected a template name");
            return nullptr;
        }
        auto found = content_.find_template(j["template"].get<std::string>());
        if (auto* e = std::get_if<ContentError>(&found)) {
            if (!error) error = *e;
            return nullptr;
        }
        // The clone lists its root first. Its objects move into the staging list one by one; `go`
        // stays valid when that list grows, because the list holds pointers and not the objects.
        auto copy = clone_tree(*std::get<const GameObject*>(found));
        go = copy.front().get();
        for (auto& o : copy) out_.push_back(std::move(o));
    } else {
        out_.push_back(std::make_unique<GameObject>());
        go = out_.back().get();
    }
    // Templates placing templates multiply: a few small files could ask for millions.
    if (out_.size() > kMaxSceneObjects) {
        fail(place, "more than " + std::to_string(kMaxSceneObjects) +
                        " objects (templates included), the most one "
                        "scene or template may build");
        return nullptr;
    }
    // The parent is set before pose(), so position, rotation and scale are written as local values
    // under that parent.
    if (parent) go->transform().set_parent(&parent->transform(), false);
    if (!pose(*go, j, place)) return nullptr;
    if (j.contains("keep")) {
        if (!j["keep"].is_boolean()) {
            fail(place + "/keep", "expected a bool");
            return nullptr;
        }
        if (j["keep"].get<bool>()) go->kept_ = true;
    }
    if (j.contains("components") && !components(*go, j["components"], place + "/components"))
        return nullptr;
    if (j.contains("children")) {
        const Json& kids = j["children"];
        if (!kids.is_array()) {
            fail(place + "/children", "expected a list of objects");
            return nullptr;
        }
        for (size_t i = 0; i < kids.size(); ++i)
            if (!object(kids[i], place + "/children/" + std::to_string(i), go)) return nullptr;
    }
    // Comes after components and children, so a path may name a child added by this same entry.
    // The values are also queued last, so they win over values the children queued for the same
    // field, and an outer object's overrides win over an inner one's.
    if (j.contains("overrides") && !overrides(*go, j["overrides"], place + "/overrides")) return nullptr;
    return go;
}

// A template reference yields the root of the cached template itself, not a copy. Other references
// are paths: relative to the root while a template is being built, and starting with the name of a
// root object in a scene. On failure `err` is set and null returned.
GameObject* SceneBuilder::resolve(const Json& ref, std::string& err) {
    if (Content::is_template_ref(ref)) return content_.template_ref(ref, err);
    if (!ref.is_string()) {
        err = "expected a path or {\"template\": name}, found " + json_kind(ref);
        return nullptr;
    }
    const std::string path = ref.get<std::string>();
    if (scope_root) {
        if (path.empty() || path == ".") return scope_root;
        if (Transform* t = scope_root->transform().find(path)) return &t->game_object();
        err = "no object '" + path + "' in the template";
        return nullptr;
    }
    // For "Base/Door" `first` is "Base" and the rest is searched below it; without a slash `first`
    // is the whole path. When several roots share the name, the search goes on to the next one if
    // the rest is not found under the first.
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (auto& o : out_)
        if (!o->transform().parent() && o->name == first) {
            if (slash == std::string::npos) return o.get();
            if (Transform* t = o->transform().find(path.substr(slash + 1))) return &t->game_object();
        }
    err = "no object '" + path + "' in the scene";
    return nullptr;
}

// Runs the queue in the order it was filled, so the last value queued for a field is the one that
// stays. Call it once the whole tree is built, and for a template after `scope_root` is set, or
// paths would be looked up as scene paths.
void SceneBuilder::apply_fields() {
    const RefResolver resolver = [this](const Json& ref, std::string& err) { return resolve(ref, err); };
    for (auto& p : pending_) {
        if (error) return;
        std::string e;
        // `owner` has to be tested first, since built-in entries have a null `field`. An entry
        // whose component no longer exists is skipped.
        if (!p.owner.empty())
            e = set_builtin(*p.object, p.owner, p.builtin, p.value);
        else if (Component* c = p.component.get())
            e = p.field->set(*c, p.value, resolver);
        if (!e.empty()) fail(p.place, e);
    }
}

// ---------------------------------------------------------------------------

Content::Content(fs::path root) : root_(std::move(root)) { load_table(); }
Content::~Content() = default;

// A failure is stored in `table_error_` instead of being thrown, so Content still exists with an
// empty table. The build index is the entry's position in the list, from 0.
void Content::load_table() {
    const std::string label = "scenes/scenes.json";
    auto parsed = load_json(root_ / label, label);
    if (auto* e = std::get_if<ContentError>(&parsed)) {
        table_error_ = *e;
        return;
    }
    const Json& j = std::get<Json>(parsed);
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        table_error_ = ContentError{label, "", "expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}"};
        return;
    }
    const Json& list = j["scenes"];
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& s = list[i];
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
            !s["file"].is_string()) {
            table_error_ = ContentError{label, "/scenes/" + std::to_string(i), "expected {\"name\": ..., \"file\": ...}"};
            // Drops the entries read so far: one bad entry leaves an empty table, not a shortened
            // one.
            scenes_.clear();
            return;
        }
        scenes_.push_back({s["name"].get<std::string>(), s["file"].get<std::string>(), static_cast<int>(i)});
    }
}

// A linear search; with duplicate names the first entry wins. The pointer refers into `scenes_`,
// which is filled only during construction.
const SceneEntry* Content::find_scene(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s.name == name) return &s;
    return nullptr;
}

const SceneEntry* Content::scene_at(int index) const {
    if (index < 0 || index >= static_cast<int>(scenes_.size())) return nullptr;
    return &scenes_[static_cast<size_t>(index)];
}

ContentResult<BuiltScene> Content::build_scene(const SceneEntry& entry) {
    const std::string label = "scenes/" + entry.file;
    auto text = read_file(root_ / label);
    if (!text) return ContentError{label, "", "cannot read the file"};
    return build_scene_json(*text, label);
}

ContentResult<BuiltScene> Content::build_scene_file(const fs::path& file) {
    auto text = read_file(file);
    if (!text) return ContentError{file.string(), "", "cannot read the file"};
    return build_scene_json(*text, file.string());
}

// Expands the map, merges settings, builds the map's objects and then the listed ones, and only
// then applies fields, so references can cross between the two groups.
ContentResult<BuiltScene> Content::build_scene_json(const std::string& text, const std::string& label) {
    auto parsed = parse_json(text, label);
    if (auto* e = std::get_if<ContentError>(&parsed)) return *e;
    const Json& j = std::get<Json>(parsed);
    if (!j.is_object()) return ContentError{label, "", "expected a scene object {\"objects\": [...]}"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects" && it.key() != "settings" && it.key() != "map")
            return ContentError{label, "/" + pointer_key(it.key()), "unknown key '" + it.key() + "'"};
    BuiltScene scene;
    ExpandedMap map;
    if (j.contains("map")) {
        auto expanded = expand_map(*this, j["map"], label);
        if (auto* e = std::get_if<ContentError>(&expanded)) return *e;
        map = std::move(std::get<ExpandedMap>(expanded));
        scene.settings = map.settings;
    }
    if (j.contains("settings")) {
        if (!j["settings"].is_object()) return ContentError{label, "/settings", "expected an object"};
        // The file's own settings win over what the map section says.
        for (auto it = j["settings"].begin(); it != j["settings"].end(); ++it) {
            // Merging goes one level deep. With {"fog": {"a": 1, "b": 2}} from the map and {"fog":
            // {"b": 3}} from the file, the result is {"a": 1, "b": 3}; an object nested inside
            // "fog" would be replaced whole.
            if (it->is_object() && scene.settings.contains(it.key()) && scene.settings[it.key()].is_object())
                scene.settings[it.key()].update(*it);
            else
                scene.settings[it.key()] = *it;
        }
    }
    if (j.contains("objects") && !j["objects"].is_array())
        return ContentError{label, "/objects", "expected a list of objects"};
    // The builder writes straight into `scene.objects` through a reference, so `scene` must stay
    // in place until building is done.
    SceneBuilder b(*this, label, scene.objects);
    std::vector<GameObject*> map_roots;
    // The loop stops at the first error, which may leave a null as the last root; the error return
    // below comes before the roots are used.
    for (size_t i = 0; i < map.objects.size() && !b.error; ++i)
        map_roots.push_back(b.object(map.objects[i].object, map.objects[i].place, nullptr));
    if (j.contains("objects")) {
        const Json& objs = j["objects"];
        for (size_t i = 0; i < objs.size() && !b.error; ++i) b.object(objs[i], "/objects/" + std::to_string(i), nullptr);
    }
    if (!b.error) b.apply_fields();
    if (b.error) return *b.error;
    if (merge_map_scenery && !map_roots.empty()) {
        // Merging waits until the fields are applied, so it sees their final values. It is given
        // only the roots that came from the map, and the batches join the list after references
        // are resolved, so no path can name them.
        auto merged = merge_static_meshes(map_roots, kSceneryCell, kDetailSceneryCell);
        for (auto& go : merged.batches) scene.objects.push_back(std::move(go));
    }
    return scene;
}

// Returns the cached root or builds it. Only a successful build is cached, so a template that
// failed is read again at the next request. Building can call back into this method when the
// template places or refers to others.
ContentResult<const GameObject*> Content::find_template(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second.objects.front().get();
    const std::string label = "templates/" + name + ".json";
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos)
        return ContentError{label, "", "bad template name '" + name + "'"};
    // `loading_` is the chain of templates being built. If A places B and B places A, it holds A
    // and B when A is asked for again, and the build ends with an error instead of recursing
    // forever.
    if (std::find(loading_.begin(), loading_.end(), name) != loading_.end())
        return ContentError{label, "", "template '" + name + "' includes itself"};
    if (loading_.size() >= kMaxTemplateDepth)
        return ContentError{label, "",
                            "templates placed inside templates more than " +
                                std::to_string(kMaxTemplateDepth) + " deep"};
    auto parsed = load_json(root_ / label, label);
    if (auto* e = std::get_if<ContentError>(&parsed)) return *e;
    // There must be no return between this push and the pop below, or the name would stay in the
    // chain and later requests would count as cycles. The name remains listed while fields are
    // applied, so a field that refers to its own template is caught as well.
    loading_.push_back(name);
    Template t;
    SceneBuilder b(*this, label, t.objects);
    GameObject* root = b.object(std::get<Json>(parsed), "", nullptr);
    if (root && !b.error) {
        b.scope_root = root;
        b.apply_fields();
    }
    loading_.pop_back();
    if (b.error) return *b.error;
    root->template_name_ = name;
    // A root still called "GameObject" takes the template's name, and so does one that the file
    // names that explicitly.
    if (root->name == "GameObject") root->name = name;
    // Moving the list moves only the pointers, so the objects keep their addresses. Map entries
    // stay put when others are added, so the returned pointer holds as long as the template is
    // cached.
    auto [it, _] = templates_.emplace(name, std::move(t));
    return it->second.objects.front().get();
}

bool Content::is_template_ref(const Json& ref) {
    return ref.is_object() && ref.size() == 1 && ref.contains("template") && ref["template"].is_string();
}

// Expects a `ref` that is_template_ref() accepts, as the name is read without another check.
GameObject* Content::template_ref(const Json& ref, std::string& error) {
    const std::string name = ref["template"].get<std::string>();
    auto found = find_template(name);
    if (auto* e = std::get_if<ContentError>(&found)) {
        error = "template '" + name + "': " + e->text();
        return nullptr;
    }
    // Callers get the shared cached tree; a change made through this pointer would show up in
    // every copy cloned afterwards.
    return const_cast<GameObject*>(std::get<const GameObject*>(found));
}

std::optional<std::string> Content::read_text(const std::string& relative) const {
    if (relative.find("..") != std::string::npos) return std::nullopt;
    return read_file(root_ / relative);
}

} // namespace zk

// A scene file: JSON objects, components, fields, references, the shipped templates
// placed with overrides. Every input must become a scene or a content error.

#include "fuzz/support/fuzz_target.hpp"

#include "engine/content/content.hpp"

ZK_FUZZ_TARGET(scene) {
    // The shipped templates are read once and kept, as in the game.
    static zk::Content content(zk::fuzz::shipped_content());
    auto built = content.build_scene_json(std::string(reinterpret_cast<const char*>(data), size),
                                          "fuzz.json");
    if (auto* e = std::get_if<zk::ContentError>(&built); e && e->file.empty())
        zk::fuzz::fault("an error names no file");
    return 0;
}

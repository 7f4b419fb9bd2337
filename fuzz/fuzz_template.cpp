// Templates written by the input: the bytes are split at lines "---" into templates
// F0, F1, ... (placing each other and the shipped ones, with overrides, cycles and long
// chains), and a scene places F0. Every input must become a scene or a content error.

#include "fuzz/support/fuzz_target.hpp"

#include "engine/content/content.hpp"

#include <string_view>

namespace {

const std::filesystem::path& content_root() {
    static const std::filesystem::path root = [] {
        const auto dir = zk::fuzz::scratch_dir() / "template-content";
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::copy(zk::fuzz::shipped_content() / "templates", dir / "templates",
                              std::filesystem::copy_options::recursive);
        zk::fuzz::write_file(dir / "scenes/scenes.json",
                             R"({"scenes": [{"name": "F", "file": "f.json"}]})");
        zk::fuzz::write_file(dir / "scenes/f.json", R"({"objects": [{"template": "F0"}]})");
        return dir;
    }();
    return root;
}

} // namespace

ZK_FUZZ_TARGET(template) {
    const auto& root = content_root();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr int kMaxParts = 8;
    int n = 0;
    for (; n < kMaxParts; ++n) {
        const size_t cut = text.find("\n---\n");
        zk::fuzz::write_file(root / "templates" / ("F" + std::to_string(n) + ".json"),
                             text.substr(0, cut));
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 5);
    }
    zk::Content content(root); // fresh, so the templates are read again
    auto built = content.build_scene(*content.find_scene("F"));
    for (int i = 0; i <= n && i < kMaxParts; ++i)
        std::filesystem::remove(root / "templates" / ("F" + std::to_string(i) + ".json"));
    (void)built;
    return 0;
}

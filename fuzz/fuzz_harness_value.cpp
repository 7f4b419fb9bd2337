// Harness value paths and --set values: each input line "path=value" is set as --set
// does, then its path is read as --dump does and printed, on a small scene.

#include "fuzz/support/fuzz_target.hpp"

#include "engine/core/engine.hpp"
#include "engine/sim/harness.hpp"
#include "engine/sim/value_path.hpp"

#include <string_view>

ZK_FUZZ_TARGET(harness_value) {
    zk::Engine engine(zk::EngineConfig{zk::fuzz::shipped_content(), 1, true});
    if (engine.load_scene_now("SimTest"))
        zk::fuzz::fault("the shipped SimTest scene does not load");
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int line = 0; line < 8 && !text.empty(); ++line) {
        const size_t end = text.find('\n');
        const std::string arg(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        (void)zk::apply_set(engine, arg);
        auto value = zk::read_value(engine, arg.substr(0, arg.find('=')));
        if (auto* j = std::get_if<nlohmann::json>(&value)) {
            try {
                (void)j->dump();
            } catch (const nlohmann::json::exception& e) {
                zk::fuzz::fault(std::string("a value the report cannot print: ") + e.what());
            }
        }
    }
    engine.tick(1.0f / 120.0f);
    return 0;
}

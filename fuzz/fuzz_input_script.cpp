// An input script (the harness's and play's --script): parsed, then played for a few
// frames on a small scene, so every event that parses is also carried out.

#include "fuzz/support/fuzz_target.hpp"

#include "engine/core/engine.hpp"
#include "engine/sim/input_script.hpp"

ZK_FUZZ_TARGET(input_script) {
    auto parsed = zk::InputScript::parse(std::string(reinterpret_cast<const char*>(data), size),
                                         "fuzz-script.json");
    auto* script = std::get_if<zk::InputScript>(&parsed);
    if (!script) return 0;
    zk::Engine engine(zk::EngineConfig{zk::fuzz::shipped_content(), 1, true});
    if (engine.load_scene_now("SimTest"))
        zk::fuzz::fault("the shipped SimTest scene does not load");
    for (unsigned long long f = 1; f <= 4; ++f) {
        (void)script->apply(engine, f, static_cast<double>(f - 1) / 120.0);
        engine.tick(1.0f / 120.0f);
    }
    return 0;
}

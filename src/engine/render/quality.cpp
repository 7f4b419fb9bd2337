/*
 * Keeps a fixed table of six quality presets and the index of the one in use. The index is held
 * twice, in state() and in a static registered under a reflection name, and level() brings the two
 * back together whenever it is read.
 */
#include "engine/render/quality.hpp"

#include "engine/core/reflection.hpp"
#include "engine/math/math.hpp"

namespace zk {

namespace {
struct QualityState {
    // The engine's own level until a game setting changes it.
    int level = 3;
    int anti_aliasing = 0;
};
QualityState& state() {
    static QualityState s;
    return s;
}
int static_level = 3;
} // namespace

ZK_STATIC("QualitySettings.level", &static_level);

const std::vector<QualityPreset>& QualitySettings::presets() {
    static const std::vector<QualityPreset> p{
        {"Fastest", 0, 512, 20, 0, 0.3f, 0.0f, false, 100},
        {"Fast", 0, 512, 20, 0, 0.4f, 0.25f, true, 200},
        {"Simple", 1, 1024, 40, 0, 0.7f, 0.5f, true, 400},
        {"Good", 1, 1024, 60, 0, 1.0f, 0.75f, true, 800},
        {"Beautiful", 2, 2048, 100, 2, 1.5f, 1.0f, true, 1500},
        {"Fantastic", 2, 2048, 150, 4, 2.0f, 1.0f, true, 3000},
    };
    return p;
}

int QualitySettings::level() {
    // The harness may have written the static directly.
    if (static_level != state().level) set_level(static_level, true);
    return state().level;
}

void QualitySettings::set_level(int level, bool apply_expensive_changes) {
    auto& s = state();
    s.level = clamp(level, 0, static_cast<int>(presets().size()) - 1);
    // Written back after clamping, so a direct write of 9 ends as 5 in both copies and the next
    // level() call finds no difference.
    static_level = s.level;
    if (apply_expensive_changes) s.anti_aliasing = presets()[static_cast<size_t>(s.level)].anti_aliasing;
}

const QualityPreset& QualitySettings::current() { return presets()[static_cast<size_t>(level())]; }

int QualitySettings::anti_aliasing() {
    // Called for its side effect: it applies a pending write to the static, which may change the
    // anti-aliasing returned below.
    level();
    return state().anti_aliasing;
}

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> n;
    for (const auto& p : presets()) n.push_back(p.name);
    return n;
}

} // namespace zk

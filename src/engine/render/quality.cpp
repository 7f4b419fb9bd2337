/*
 * Keeps the current quality level, its anti-aliasing and an optional render scale override, and
 * looks the rest up in a fixed table of presets. The level lives twice, in the state and in a
 * registered static that can be written from outside; level() brings the two together, so readers
 * go through it.
 */
#include "engine/render/quality.hpp"

#include "engine/core/reflection.hpp"
#include "engine/math/math.hpp"

namespace zk {

namespace {
struct QualityState {
    // The engine's own level until a game setting changes it.
    int level = QualitySettings::kDefaultLevel;
    int anti_aliasing = QualitySettings::presets()[QualitySettings::kDefaultLevel].anti_aliasing;
};
QualityState& state() {
    static QualityState s;
    return s;
}
int static_level = QualitySettings::kDefaultLevel;
// 0: the level's own.
float static_render_scale = 0;
} // namespace

ZK_STATIC("QualitySettings.level", &static_level);
ZK_STATIC("QualitySettings.renderScale", &static_render_scale);

// A level is a row number here, so the order matters: level 3 is Good.
const std::vector<QualityPreset>& QualitySettings::presets() {
    // name, shadows, shadow map, shadow distance, anti-aliasing, lod bias, grass, trees,
    // particles, render scale, shading, high range
    static const std::vector<QualityPreset> p{
        {"Fastest", 0, 512, 20, 0, 0.3f, 0.0f, false, 100, 0.5f, 0, false},
        {"Fast", 0, 512, 20, 0, 0.4f, 0.25f, true, 200, 0.5f, 0, false},
        {"Simple", 1, 1024, 40, 0, 0.7f, 0.5f, true, 400, 0.75f, 1, true},
        {"Good", 1, 1024, 60, 0, 1.0f, 0.75f, true, 800, 1.0f, 1, true},
        {"Beautiful", 2, 2048, 100, 2, 1.5f, 1.0f, true, 1500, 1.0f, 1, true},
        {"Fantastic", 2, 2048, 150, 4, 2.0f, 1.0f, true, 3000, 1.0f, 1, true},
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
    // Without this, the next level() would see a difference and put the old level back.
    static_level = s.level;
    // When skipped, the earlier anti-aliasing stays: going from level 5 to 0 keeps 4.
    if (apply_expensive_changes) s.anti_aliasing = presets()[static_cast<size_t>(s.level)].anti_aliasing;
}

const QualityPreset& QualitySettings::current() { return presets()[static_cast<size_t>(level())]; }

int QualitySettings::anti_aliasing() {
    // Called for its side effect, so a directly written level updates anti_aliasing first.
    level();
    return state().anti_aliasing;
}

float QualitySettings::render_scale() {
    // Clamped again because the static can be written without set_render_scale.
    if (static_render_scale > 0) return clamp(static_render_scale, kMinRenderScale, 1.0f);
    return current().render_scale;
}

void QualitySettings::set_render_scale(float scale) {
    static_render_scale = scale > 0 ? clamp(scale, kMinRenderScale, 1.0f) : 0.0f;
}

float QualitySettings::render_scale_setting() { return static_render_scale; }

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> n;
    for (const auto& p : presets()) n.push_back(p.name);
    return n;
}

} // namespace zk

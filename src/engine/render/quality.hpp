#pragma once
// Quality levels 0..5 ("Fastest" .. "Fantastic"): each is a preset of shadow and
// drawing settings the renderer reads every frame.

#include <string>
#include <vector>

namespace zk {

struct QualityPreset {
    std::string name;
    /// 0 no shadows, 1 hard shadows, 2 soft (filtered) shadows.
    int shadows = 0;
    int shadow_resolution = 1024;
    /// Shadows are cast within this distance of the camera.
    float shadow_distance = 60;
    /// Multisample count of the scene image (0 = off); the "expensive" change.
    int anti_aliasing = 0;
    /// Scales every camera's far clip for terrain detail and particles.
    float lod_bias = 1;
    /// Fraction of the terrain's grass tufts drawn.
    float detail_density = 1;
    /// Whether trees are drawn at all.
    bool trees = true;
    int max_particles = 1000;
};

class QualitySettings {
public:
    static const std::vector<QualityPreset>& presets();
    static int level();
    /// Switches to `level` (clamped to 0..5). `apply_expensive_changes` also changes the
    /// anti-aliasing, which rebuilds the render targets; without it that stays as it was.
    static void set_level(int level, bool apply_expensive_changes = true);
    static const QualityPreset& current();
    /// The anti-aliasing actually in use (stays until an expensive change).
    static int anti_aliasing();
    static std::vector<std::string> names();
};

} // namespace zk

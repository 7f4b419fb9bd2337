#pragma once
// Quality levels 0..5 ("Fastest" .. "Fantastic"): each is a preset of shadow and
// drawing settings the renderer reads every frame. The render scale (the share of the
// window's width and height the scene is drawn at, then scaled up to fill it) follows
// the level unless a setting chose one of its own.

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
    /// The scene is drawn at this share of the window's width and height, then scaled
    /// up to fill it (the HUD is always drawn at full size).
    float render_scale = 1;
    /// Per-pixel lighting: 0 plain (no bump maps, no shadow look-ups: a shorter shader),
    /// 1 full.
    int shading = 1;
    /// The scene image keeps colours above white (16-bit floats) for the cameras' tone
    /// mapping; without, it is 8 bits a channel (half the memory traffic per pixel).
    bool high_range = true;
};

class QualitySettings {
public:
    /// The level the game starts at.
    static constexpr int kDefaultLevel = 3;
    static constexpr float kMinRenderScale = 0.25f;

    static const std::vector<QualityPreset>& presets();
    static int level();
    /// Switches to `level` (clamped to 0..5). `apply_expensive_changes` also changes the
    /// anti-aliasing, which rebuilds the render targets; without it that stays as it was.
    static void set_level(int level, bool apply_expensive_changes = true);
    static const QualityPreset& current();
    /// The anti-aliasing actually in use (stays until an expensive change).
    static int anti_aliasing();
    static std::vector<std::string> names();

    /// The render scale in use: the one set with set_render_scale, else the level's.
    static float render_scale();
    /// Chooses a render scale of its own (clamped to kMinRenderScale..1); 0 (or less)
    /// goes back to following the level.
    static void set_render_scale(float scale);
    /// The render scale chosen with set_render_scale; 0 when it follows the level.
    static float render_scale_setting();
};

} // namespace zk

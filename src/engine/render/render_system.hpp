#pragma once
// The render step of the frame: advances trails and particles, then — when a GL
// context is current (the window made one) — draws every enabled camera in depth
// order with its image effects. Headless it only keeps the state up to date.

#include "engine/core/engine.hpp"
#include "engine/math/math.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace zk {

class ParticleSystem;
class TrailRenderer;

struct RenderStats {
    int cameras = 0;
    int draw_calls = 0;
    long long triangles = 0;
    /// Draws of a mesh's lower-detail form (far from the camera).
    int lod_draws = 0;
    /// With RenderSystem::measure_passes: milliseconds of each pass of the frame, the
    /// picture finished after each (all cameras summed).
    static constexpr size_t kPasses = 7;
    static constexpr const char* kPassNames[kPasses] = {"shadows", "opaque", "terrain", "grass",
                                                        "sky",     "blended", "to_screen"};
    double pass_ms[kPasses] = {};
    /// Triangles and draw calls of each pass (always counted).
    long long pass_triangles[kPasses] = {};
    int pass_draw_calls[kPasses] = {};
};

/// Scene-wide look, from the scene file's settings "render": {"ambient": [r,g,b],
/// "fog_density": d, "fog_color": [r,g,b]}.
struct RenderSettings {
    Color ambient{0.42f, 0.45f, 0.52f, 1};
    float fog_density = 0.002f;
    /// Fog takes the camera's horizon colour unless the scene sets one.
    bool fog_color_set = false;
    Color fog_color{0.7f, 0.78f, 0.86f, 1};
};

class RenderSystem : public Subsystem {
public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;

    /// Whether a GL context is current on this thread (set by the window driver).
    static bool gpu_available();
    static void set_gpu_available(bool available);
    /// Whether the window's picture has an alpha channel the desktop composites with
    /// (set by the window driver). Then every copy onto the window writes alpha 1
    /// wherever `see_through_key` does not make a pixel transparent.
    static bool window_alpha();
    static void set_window_alpha(bool on);

    void scene_loaded(Engine&, const nlohmann::json& settings) override;
    void render(Engine& engine) override;

    RenderSettings settings;
    /// A pose the main camera is drawn from instead of its own (the replay viewer's free
    /// camera). Only the picture moves: the camera's transform is put back after drawing.
    struct ViewPose {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
    };
    std::optional<ViewPose> view_override;
    /// The framebuffer the picture is drawn into, Screen-sized; 0 is the window (the
    /// replay viewer gives one of the recorded size, which it shows scaled to its window).
    unsigned target_framebuffer = 0;
    /// The see-through window's colour key: while set (and the window has alpha), each
    /// camera's copy onto the window makes every pixel within `tolerance` of `color` in
    /// each channel transparent (alpha 0, premultiplied black) and the rest opaque, and
    /// what no camera covers stays transparent.
    struct SeeThroughKey {
        Color color{0, 0, 0, 1};
        float tolerance = 2.0f / 255.0f;
    };
    std::optional<SeeThroughKey> see_through_key;
    const RenderStats& last_frame() const { return stats_; }
    /// Times every pass (finishing the picture after each, so slower): benchmarks.
    bool measure_passes = false;

    /// Drops every GL object (before the context goes away).
    void release_gpu();

    /// Enabled particle systems and trails, in the order they were enabled (the order a
    /// scene-wide search finds them in), so the frame's effect step never walks the scene.
    void effect_enabled(ParticleSystem& p) { particle_systems_.push_back(&p); }
    void effect_disabled(ParticleSystem& p) { std::erase(particle_systems_, &p); }
    void effect_enabled(TrailRenderer& t) { trails_.push_back(&t); }
    void effect_disabled(TrailRenderer& t) { std::erase(trails_, &t); }

private:
    std::vector<ParticleSystem*> particle_systems_;
    std::vector<TrailRenderer*> trails_;
    struct Gpu;
    std::unique_ptr<Gpu> gpu_;
    RenderStats stats_;
};

} // namespace zk

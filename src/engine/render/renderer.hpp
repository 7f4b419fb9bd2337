#pragma once
// Things that draw: mesh renderers (with the shape from a MeshFilter), lines, trails
// and the directional light that shades them. Disabling a renderer (or hiding its
// object) stops it drawing; its state is kept.

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zk {

/// Base of every drawing component; `materials` are this renderer's own instances.
class Renderer : public Component {
public:
    std::vector<Material> materials;
    bool cast_shadows = true;
    bool receive_shadows = true;

    /// The first material (created when the list is empty); changing it changes only
    /// this renderer.
    Material& material();
    /// Whether the renderer is drawn this frame (enabled, active, and visible to the loop).
    bool is_visible() const { return is_active_and_enabled(); }
};

/// Holds the shape a MeshRenderer on the same object draws: a primitive by name
/// ("box", "cylinder", "sphere", "plane", "capsule", "quad", "cone"), or a mesh set in code.
class MeshFilter : public Component {
public:
    std::string mesh = "box";
    /// The shape: the one set in code, else the primitive named by `mesh` (null when unknown).
    std::shared_ptr<const Mesh> shared_mesh() const;
    void set_mesh(std::shared_ptr<const Mesh> m) { custom_ = std::move(m); }

    MeshFilter() = default;
    MeshFilter(const MeshFilter& o) : Component(o), mesh(o.mesh), custom_(o.custom_) {}

private:
    std::shared_ptr<const Mesh> custom_;
};

class MeshRenderer : public Renderer {};

/// The sun: a directional light along its object's forward axis.
class Light : public Component {
public:
    Color color{1, 0.96f, 0.88f, 1};
    float intensity = 1;
    /// 0 none, 1 hard, 2 soft (drawn when the quality level allows shadows).
    int shadows = 1;
    float shadow_strength = 0.7f;
};

/// A polyline drawn as a camera-facing strip.
class LineRenderer : public Renderer {
public:
    std::vector<Vec3> positions;
    /// Positions in world space; otherwise in the object's local space.
    bool use_world_space = true;
    float start_width = 0.1f;
    float end_width = 0.1f;
    Color start_color = Color::white();
    Color end_color = Color::white();

    int position_count() const { return static_cast<int>(positions.size()); }
    void set_position_count(int n) { positions.resize(static_cast<size_t>(std::max(0, n)), Vec3(0)); }
    void set_position(int i, const Vec3& p);
    Vec3 get_position(int i) const;
    void set_positions(std::vector<Vec3> p) { positions = std::move(p); }
    /// Points in world space.
    std::vector<Vec3> world_positions() const;
};

/// A ribbon left behind a moving object; points fade after `time` seconds.
class TrailRenderer : public Renderer {
public:
    /// Seconds a point lives; 0 removes every point at once.
    float time = 1;
    float start_width = 0.3f;
    float end_width = 0;
    Color start_color = Color::white();
    Color end_color{1, 1, 1, 0};
    float min_vertex_distance = 0.1f;
    /// Whether new points are added while the object moves.
    bool emitting = true;

    struct Point {
        Vec3 position;
        double born;
    };
    void clear() { points_.clear(); }
    int position_count() const { return static_cast<int>(points_.size()); }
    const std::deque<Point>& points() const { return points_; }
    /// Adds and ages points (the render system calls it once per frame).
    void step(double now);

    TrailRenderer() = default;
    TrailRenderer(const TrailRenderer& o);

    void awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    std::deque<Point> points_;
};

} // namespace zk

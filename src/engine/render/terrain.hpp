#pragma once
// Heightfield terrain: a grid of heights over a rectangle starting at the object's
// position, drawn with a tiled texture, plus a detail layer of trees and grass tufts
// that can be switched off (the grass setting does that).

#include "engine/core/component.hpp"
#include "engine/physics/heightfield.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

#include <memory>
#include <vector>

namespace zk {

/// Rolling hills in 0..1 (resolution x resolution, row by row along z): a sum of soft
/// bumps, normalised, with the middle flattened out to `flat_centre` of the size.
std::vector<float> hill_heights(int resolution, int seed, float hill_frequency, float flat_centre);

class Terrain : public Component {
public:
    /// Width (x), maximum height (y) and length (z) in world units.
    Vec3 size{200, 20, 200};
    /// Samples per side (at least 2).
    int resolution = 65;
    /// resolution × resolution heights in 0..1, row by row along z (row 0 at the
    /// object's z). When empty they are generated from `seed` (rolling hills).
    std::vector<float> heights;
    int seed = 1;
    /// Roughness of generated hills: number of hills across the terrain.
    float hill_frequency = 3;
    /// Generated hills leave the middle flat at height 0 out to this fraction of the
    /// size, rising to full height by twice that (a place to fight on).
    float flat_centre = 0.12f;
    Material material;
    /// World units one texture tile covers.
    float texture_tile = 8;
    /// Trees and foliage are drawn (the grass setting switches this).
    bool draw_trees_and_foliage = true;
    int tree_count = 60;
    /// Grass tufts per 100 square units.
    float detail_density = 6;
    /// Grass is drawn only this far from the camera.
    float detail_distance = 60;
    /// Ground colour by height: (height above the terrain's base in world units, r, g,
    /// b), sorted by height and blended between neighbours; the surface's vertices carry
    /// it and the material's texture gives the grain. Empty: plain material colour.
    std::vector<Vec4> color_bands;
    /// Colour of slopes steeper than `cliff_slope` degrees (rock faces); alpha 0: none.
    Color cliff_color{0, 0, 0, 0};
    float cliff_slope = 35;
    /// Shape of the trees: 0 pines (cone crowns), 1 broadleaf (round crowns), 2 palms.
    int tree_kind = 0;
    /// Trees and grass grow only where the ground is at least this high above the
    /// terrain's base (keeps them out of water and off beaches).
    float detail_min_height = -1e9f;
    /// Colour of grass tufts and tree crowns.
    Color foliage_color{0.36f, 0.55f, 0.22f, 1};

    /// The first active terrain of the running scene, or null.
    static Terrain* active_terrain();

    /// The grid as the collider and the navigation input read it.
    Heightfield heightfield();
    /// Height in 0..1 at a sample.
    float height_sample(int x, int z) const;
    /// World height of the surface at world (x, z) (bilinear); the object's y when outside.
    float sample_height(const Vec3& world) const;
    Vec3 normal_at(const Vec3& world) const;
    /// Ground colour at a local height for a surface whose normal has this up part.
    Vec4 ground_color(float height, float up) const;

    /// The surface mesh (built on first use and after `rebuild`).
    std::shared_ptr<const Mesh> surface_mesh();
    /// The surface cut into square patches of `kPatchCells` cells a side, for drawing:
    /// each is culled on its own and carries coarser forms (every 2nd, 4th, ... sample)
    /// from the distance at which they stand about a pixel off the full surface
    /// (`lod_size` 1: the distances are metres). A skirt hangs from each patch's edges so
    /// that neighbours drawn at different detail leave no gap between them.
    const std::vector<std::shared_ptr<const Mesh>>& surface_patches();
    /// Trees (trunks and crowns) on each patch of ground, with coarser forms made of the
    /// round primitives' own; `lod_size` is the largest tree's crown. Local space.
    const std::vector<std::shared_ptr<const Mesh>>& tree_patches();
    /// Grass tufts, in the object's local space.
    std::shared_ptr<const Mesh> grass_mesh();
    static constexpr int kPatchCells = 16;
    /// Forgets the built meshes after the heights or the detail settings changed.
    void rebuild();

    void awake() override;

    Terrain() = default;
    Terrain(const Terrain& o);

private:
    void ensure_heights();

    std::shared_ptr<Mesh> surface_, grass_;
    std::vector<std::shared_ptr<const Mesh>> surface_patches_, tree_patches_;
};

} // namespace zk

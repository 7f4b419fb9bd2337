#pragma once
// Static batching: scenery that never moves (houses, rocks, walls placed by a map)
// drawn through a few merged meshes instead of one renderer per part. Each draw call
// costs the same whatever its size, so a town of 150 houses of eight parts each is
// drawn as a handful of meshes per patch of ground.
//
// What counts as scenery: an object whose whole hierarchy holds nothing but mesh
// filters, mesh renderers with opaque materials and colliders without a body. Anything
// with a behaviour, a body, or a line, trail or particle renderer is left alone, so a
// tank, a target or a spawner placed the same way keeps its own renderers.

#include "engine/core/game_object.hpp"

#include <memory>
#include <vector>

namespace zk {

struct StaticBatchResult {
    /// The new objects (at the origin, no parent), one per material, layer and cell;
    /// the caller adds them to the scene.
    std::vector<std::unique_ptr<GameObject>> batches;
    /// Source renderers drawn by the batches (each is disabled, its fields kept).
    int merged_renderers = 0;
};

/// Merges the mesh renderers of the scenery among `roots` (and their children) into
/// world-space meshes, one per material and square cell of `cell_size` metres on the
/// ground. A renderer's colour and main-texture scale and offset are baked into its
/// vertices (colour and UVs), so parts that differ only in those share a batch and the
/// picture stays the same.
///
/// Parts whose mesh has lower-detail forms (rocks, round sandbags) gather on a finer grid
/// of `detail_cell_size` metres (0: the same grid) into batches that carry the merged
/// lower-detail forms too, so the patches far from the camera are drawn with fewer
/// triangles; the batch's `lod_size` is its largest such part.
StaticBatchResult merge_static_meshes(const std::vector<GameObject*>& roots, float cell_size,
                                      float detail_cell_size = 0);

} // namespace zk

/*
 * Merges the meshes of motionless, opaque objects into a few larger ones and hides the originals.
 * Each root is vetted as a whole, its enabled renderers are gathered, and each renderer then joins
 * the batch that matches its material, layer, shadow flags and ground cell. Vertices are written
 * in world space, so the transforms must be final before the call. The batches become objects only
 * after the last renderer has been placed, because until then any of them may still grow.
 */
#include "engine/render/static_batch.hpp"

#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace zk {

namespace {

bool opaque(const Material& m) { return m.shader == ShaderKind::Standard || m.shader == ShaderKind::Unlit; }

// Whether nothing under `go` can move, change its look or hide by itself.
bool is_scenery(const GameObject& go) {
    for (const auto& c : go.components()) {
        if (dynamic_cast<const Rigidbody*>(c.get())) return false;
        if (dynamic_cast<const MeshFilter*>(c.get()) || dynamic_cast<const Collider*>(c.get())) continue;
        if (auto* r = dynamic_cast<const MeshRenderer*>(c.get())) {
            // The merge reads the first material alone, so that is the one tested; an empty list
            // passes and is later drawn with a default material.
            if (!r->materials.empty() && !opaque(r->materials.front())) return false;
            continue;
        }
        return false;
    }
    // One unsuitable descendant rules out the whole root, siblings included. Inactive children
    // count here too, although collect() later skips them.
    for (const Transform* child : go.transform().children())
        if (!is_scenery(child->game_object())) return false;
    return true;
}

void collect(GameObject& go, std::vector<MeshRenderer*>& out) {
    if (!go.active_self()) return;
    // Renderers that are already disabled stay out, so a second merge over the same roots doesn't
    // pick up those an earlier one replaced.
    for (MeshRenderer* r : go.get_components<MeshRenderer>())
        if (r->enabled()) out.push_back(r);
    for (Transform* child : go.transform().children()) collect(child->game_object(), out);
}

struct Batch {
    Material material;
    int layer = 0;
    bool cast_shadows = true;
    bool receive_shadows = true;
    /// Parts with lower-detail forms gather on the finer grid.
    bool detailed = false;
    std::pair<int, int> cell;
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    /// The merged lower-detail forms (detailed batches): each part's own at that level,
    /// its full mesh where it has none.
    std::vector<std::shared_ptr<Mesh>> lods{};
    // Runs parallel to `lods`: entry i is where lower-detail level i + 1 begins.
    std::vector<float> lod_from{};
};

/// The form of `mesh` drawn at lower-detail level `level` (0: the mesh itself).
const Mesh& at_level(const Mesh& mesh, size_t level) {
    // Levels count from 1 and stop at the coarsest form: level 3 of a mesh with two forms gives
    // lods[1].
    if (level == 0 || mesh.lods.empty()) return mesh;
    return *mesh.lods[std::min(level, mesh.lods.size()) - 1].mesh;
}

} // namespace

StaticBatchResult merge_static_meshes(const std::vector<GameObject*>& roots, float cell_size, float detail_cell_size) {
    std::vector<MeshRenderer*> renderers;
    // All renderers are gathered before any is disabled, so the roots must be distinct and not
    // nested in one another, or a part would be merged twice.
    for (GameObject* root : roots)
        if (root && is_scenery(*root)) collect(*root, renderers);

    StaticBatchResult result;
    std::vector<Batch> batches;
    static const Material plain;
    for (MeshRenderer* r : renderers) {
        const MeshFilter* f = r->get_component<MeshFilter>();
        const auto mesh = f ? f->shared_mesh() : nullptr;
        if (!mesh || mesh->indices.empty()) continue;
        const Material& source = r->materials.empty() ? plain : r->materials.front();

        // The batch's material is the source's without its colour and, where it can be
        // folded into the UVs, its main-texture placement; those go into the vertices.
        Material key = source;
        // What remains in the key decides which parts may share a batch, so the name and the baked
        // values are neutralised before the comparison.
        key.name.clear();
        key.set_color(Color::white());
        const Vec2 scale = source.get_texture_scale(Material::kMainTex);
        const Vec2 offset = source.get_texture_offset(Material::kMainTex);
        // With a bump map the placement stays in the key and the UVs are left as they are.
        const bool bake_uv = !source.textures().count(Material::kBumpMap) && (scale != Vec2(1) || offset != Vec2(0));
        if (bake_uv) {
            key.set_texture_scale(Material::kMainTex, Vec2(1));
            key.set_texture_offset(Material::kMainTex, Vec2(0));
        }

        const Mat4& model = r->transform().local_to_world();
        const Vec3 centre = Vec3(model * Vec4((mesh->bounds_min() + mesh->bounds_max()) * 0.5f, 1));
        const bool detailed = !mesh->lods.empty() && detail_cell_size > 0;
        const float size = detailed ? detail_cell_size : cell_size;
        // floor() rather than a plain cast keeps cells equal in width across the origin: with 40
        // metre cells, x = -3 falls in cell -1, where truncation would put it in cell 0 beside x =
        // 3. The size must be above zero.
        const std::pair<int, int> cell{static_cast<int>(std::floor(centre.x / size)),
                                       static_cast<int>(std::floor(centre.z / size))};
        const int layer = r->game_object().layer;
        Batch* batch = nullptr;
        // `detailed` is compared as well because the same cell pair names different ground on the
        // two grids.
        for (Batch& b : batches)
            if (b.cell == cell && b.detailed == detailed && b.layer == layer && b.cast_shadows == r->cast_shadows &&
                b.receive_shadows == r->receive_shadows && b.material == key) {
                batch = &b;
                break;
            }
        if (!batch) {
            batches.push_back(Batch{key, layer, r->cast_shadows, r->receive_shadows, detailed, cell});
            batch = &batches.back();
        }
        const Color c = source.color();
        auto add = [&](Mesh& into, const Mesh& part) {
            // Remembers where the new part starts, so the UV change below touches its vertices
            // alone and not those of parts added before.
            const size_t first = into.vertices.size();
            into.append(part, model, Vec4(c.r, c.g, c.b, c.a));
            if (bake_uv)
                for (size_t i = first; i < into.vertices.size(); ++i) {
                    Vec2& uv = into.vertices[i].uv;
                    // With scale 2 and offset 0.25, a UV of 0.5 becomes 1.25; the key's placement
                    // was reset so that this isn't applied twice.
                    uv = uv * scale + offset;
                }
        };
        // Each level of the batch holds every part: a part with fewer levels than the
        // batch is drawn with its coarsest; one with more grows the batch's list (the
        // parts already in it join at their full or coarsest form).
        while (batch->lods.size() < mesh->lods.size()) {
            const size_t level = batch->lods.size() + 1;
            // This has to happen before the new part is added: the copy then holds just the
            // earlier parts, and add() puts the new one into each level once.
            auto m = std::make_shared<Mesh>(level == 1 ? *batch->mesh : *batch->lods.back());
            m->id = Mesh::next_id();
            batch->lods.push_back(m);
            batch->lod_from.push_back(mesh->lods[level - 1].from);
        }
        add(*batch->mesh, *mesh);
        // A level begins at the smallest start among its parts: 40 and 60 give 40.
        for (size_t level = 1; level <= batch->lods.size(); ++level) {
            add(*batch->lods[level - 1], at_level(*mesh, level));
            if (level <= mesh->lods.size())
                batch->lod_from[level - 1] = std::min(batch->lod_from[level - 1], mesh->lods[level - 1].from);
        }
        if (detailed) {
            // The largest axis counts, whatever its sign: a half diagonal of 1.5 under scale (1,
            // -2, 1) gives 3.
            const Vec3 s = r->transform().lossy_scale();
            const float part_size = (mesh->lod_size > 0 ? mesh->lod_size : glm::length(mesh->bounds_max() - mesh->bounds_min()) * 0.5f) *
                                    std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
            batch->mesh->lod_size = std::max(batch->mesh->lod_size, part_size);
        }
        // From here on the batch draws this part; leaving the source enabled would draw it twice.
        r->set_enabled(false);
        ++result.merged_renderers;
    }

    for (size_t i = 0; i < batches.size(); ++i) {
        Batch& b = batches[i];
        auto go = std::make_unique<GameObject>("StaticBatch" + std::to_string(i));
        go->layer = b.layer;
        auto& filter = go->add_component<MeshFilter>();
        filter.mesh = "merged";
        // The levels are attached only now, so the mesh copies made while batches grew never
        // carried lists of their own.
        for (size_t level = 0; level < b.lods.size(); ++level) b.mesh->lods.push_back({b.lod_from[level], b.lods[level]});
        filter.set_mesh(b.mesh);
        auto& renderer = go->add_component<MeshRenderer>();
        renderer.materials = {b.material};
        renderer.cast_shadows = b.cast_shadows;
        renderer.receive_shadows = b.receive_shadows;
        result.batches.push_back(std::move(go));
    }
    return result;
}

} // namespace zk

// Merging a map's scenery: what is merged and what is left alone, and that a merged
// vertex carries what the part's renderer and transform gave it.

#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/static_batch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds small object trees in memory, passes their roots to zk::merge_static_meshes and compares
// the batches, vertex by vertex, with the primitive meshes the parts were made from. Scenery owns
// the source objects, and the references and pointers the tests hold point into it, so it has to
// stay alive while they are used. prop() makes a root with one part below it, and renderer() finds
// that part's renderer again from the root. The tests cover grouping by cell, coarser forms, and
// the conditions that keep a part out of a batch.
struct Scenery {
    std::vector<std::unique_ptr<zk::GameObject>> objects;

    /// A root with a collider and one box part under it.
    zk::GameObject& prop(const std::string& name, const zk::Vec3& at, const zk::Color& colour,
                         const zk::Vec2& texture_scale = zk::Vec2(1), const char* mesh = "box") {
        // emplace_back returns the new unique_ptr and the star reaches the object on the heap. The
        // reference therefore stays valid when later props make the vector reallocate.
        auto& root = *objects.emplace_back(std::make_unique<zk::GameObject>(name));
        root.transform().set_position(at);
        root.add_component<zk::BoxCollider>();
        auto& part = *objects.emplace_back(std::make_unique<zk::GameObject>(name + "Part"));
        part.transform().set_parent(&root.transform(), false);
        // The root is neither rotated nor scaled, so a vertex v of the mesh ends up at v * 2 + (0,
        // 1, 0) + at. The position checks below are built on this sum.
        part.transform().set_local_position({0, 1, 0});
        part.transform().set_local_scale({2, 2, 2});
        part.add_component<zk::MeshFilter>().mesh = mesh;
        // Each part gets a material built here from scratch, so parts can share a batch only if
        // materials are compared by their values, not by identity.
        zk::Material m;
        std::string error;
        EXPECT_TRUE(m.set_texture(zk::Material::kMainTex, "builtin:stone", error)) << error;
        m.set_color(colour);
        m.set_texture_scale(zk::Material::kMainTex, texture_scale);
        part.add_component<zk::MeshRenderer>().materials = {m};
        return root;
    }
    // Relies on the part being the root's first child, which holds because prop() attaches exactly
    // one.
    static zk::MeshRenderer* renderer(zk::GameObject& root) {
        return root.transform().children().front()->game_object().get_component<zk::MeshRenderer>();
    }
};

// With cells of 80, x = 0 and x = 10 belong together and x = 200 lies apart, although Far has the
// same colour and texture scale as A.
TEST(StaticBatch, PartsDifferingOnlyInColourAndTexturePlacementShareOneMeshPerCell) {
    Scenery s;
    auto& a = s.prop("A", {0, 0, 0}, {1, 0, 0, 1});
    auto& b = s.prop("B", {10, 0, 0}, {0, 1, 0, 1}, {3, 2});
    auto& far = s.prop("Far", {200, 0, 0}, {1, 0, 0, 1});
    const auto result = zk::merge_static_meshes({&a, &b, &far}, 80);

    ASSERT_EQ(result.batches.size(), 2u) << "one for the near cell, one for the far one";
    EXPECT_EQ(result.merged_renderers, 3);
    // The source renderers are switched off, not removed; left on, each part would be drawn twice,
    // once by itself and once in its batch.
    for (auto* root : {&a, &b, &far}) EXPECT_FALSE(Scenery::renderer(*root)->enabled()) << root->name;
    EXPECT_TRUE(a.get_component<zk::BoxCollider>()) << "the solid shape stays";

    // The order of the batches is part of what is tested: the cell of the first roots passed in
    // comes first.
    const auto& near = result.batches[0];
    auto mesh = near->get_component<zk::MeshFilter>()->shared_mesh();
    const auto box = zk::primitive_mesh(zk::PrimitiveType::Box);
    // Also guards the loop below, which finds A's vertices in the first half of the merged mesh
    // and B's in the second, the order in which the roots were passed.
    ASSERT_EQ(mesh->vertices.size(), 2 * box->vertices.size());
    const zk::Material& mat = near->get_component<zk::MeshRenderer>()->materials.front();
    // One material now serves parts of different colours and texture scales, so it has to be
    // neutral in both.
    EXPECT_EQ(mat.color(), zk::Color::white()) << "the colour went into the vertices";
    EXPECT_EQ(mat.get_texture_scale(zk::Material::kMainTex), zk::Vec2(1));
    EXPECT_EQ(mat.get_texture(zk::Material::kMainTex)->name, "builtin:stone");
    for (size_t i = 0; i < box->vertices.size(); ++i) {
        const zk::Vertex& src = box->vertices[i];
        const zk::Vertex& va = mesh->vertices[i];
        const zk::Vertex& vb = mesh->vertices[box->vertices.size() + i];
        // The part sits 1 up and is twice the unit box; B stands 10 along x.
        EXPECT_EQ(va.position, src.position * 2.0f + zk::Vec3(0, 1, 0));
        EXPECT_EQ(vb.position, src.position * 2.0f + zk::Vec3(10, 1, 0));
        EXPECT_EQ(va.color, zk::Vec4(1, 0, 0, 1));
        EXPECT_EQ(vb.color, zk::Vec4(0, 1, 0, 1));
        EXPECT_EQ(va.uv, src.uv);
        // For example, a source UV of (1, 1) becomes (3, 2) for B, while A, with a scale of 1,
        // keeps its own.
        EXPECT_EQ(vb.uv, src.uv * zk::Vec2(3, 2)) << "B's texture scale is in its UVs";
        // The normal comes through unchanged because the part is scaled equally on all axes and
        // not rotated.
        EXPECT_EQ(va.normal, src.normal);
    }
}

// Rocks (round parts with coarser forms) gather on the finer grid, and each such batch
// carries its parts' coarser forms merged the same way (placed, coloured, texture
// placement in the UVs); boxes, which have none, stay on the coarse grid without them.
TEST(StaticBatch, RoundPartsGatherOnTheFinerGridWithTheirCoarserFormsMerged) {
    // On the grid of 30, x = 0 and 10 share a patch and x = 45 falls in the next one (45 / 30 =
    // 1.5). On the grid of 80 all four props would share a cell, so the split of the rocks shows
    // that the finer size was used.
    Scenery s;
    auto& a = s.prop("RockA", {0, 0, 0}, {1, 0, 0, 1}, {2, 2}, "sphere");
    auto& b = s.prop("RockB", {10, 0, 0}, {0, 1, 0, 1}, zk::Vec2(1), "sphere");
    auto& c = s.prop("RockC", {45, 0, 0}, {0, 0, 1, 1}, zk::Vec2(1), "sphere");
    auto& wall = s.prop("Wall", {45, 0, 0}, {1, 1, 1, 1});
    const auto result = zk::merge_static_meshes({&a, &b, &c, &wall}, 80, 30);
    ASSERT_EQ(result.batches.size(), 3u) << "rocks in two fine patches, the wall in the coarse one";
    const auto sphere = zk::primitive_mesh(zk::PrimitiveType::Sphere);
    const auto box = zk::primitive_mesh(zk::PrimitiveType::Box);
    auto mesh_of = [&](size_t i) { return result.batches[i]->get_component<zk::MeshFilter>()->shared_mesh(); };

    const auto near = mesh_of(0);
    ASSERT_EQ(near->vertices.size(), 2 * sphere->vertices.size()) << "RockA and RockB";
    // The two centres are 10 apart and each sphere reaches 1 beyond its own, so half the patch's
    // width would be 6 and fail here.
    EXPECT_FLOAT_EQ(near->lod_size, 1.0f) << "the rocks' own radius (0.5, scaled by 2), not the patch's";
    ASSERT_EQ(near->lods.size(), sphere->lods.size());
    for (size_t level = 0; level < sphere->lods.size(); ++level) {
        SCOPED_TRACE(level);
        const zk::Mesh& part = *sphere->lods[level].mesh;
        const zk::Mesh& merged = *near->lods[level].mesh;
        EXPECT_EQ(near->lods[level].from, sphere->lods[level].from);
        ASSERT_EQ(merged.vertices.size(), 2 * part.vertices.size());
        ASSERT_EQ(merged.indices.size(), 2 * part.indices.size());
        // A coarser form needs an id of its own, or anything that tells meshes apart by id would
        // take it for the full one.
        EXPECT_NE(merged.id, near->id);
        for (size_t i = 0; i < part.vertices.size(); ++i) {
            const zk::Vertex& va = merged.vertices[i];
            const zk::Vertex& vb = merged.vertices[part.vertices.size() + i];
            EXPECT_EQ(va.position, part.vertices[i].position * 2.0f + zk::Vec3(0, 1, 0));
            EXPECT_EQ(vb.position, part.vertices[i].position * 2.0f + zk::Vec3(10, 1, 0));
            EXPECT_EQ(va.color, zk::Vec4(1, 0, 0, 1));
            EXPECT_EQ(vb.color, zk::Vec4(0, 1, 0, 1));
            EXPECT_EQ(va.uv, part.vertices[i].uv * zk::Vec2(2, 2)) << "RockA's texture scale is in its UVs";
        }
    }
    EXPECT_EQ(mesh_of(1)->vertices.size(), sphere->vertices.size()) << "RockC, 45 along: the next fine patch";
    // RockC is alone in its patch and still becomes a batch with coarser forms. The literal 2 also
    // pins how many the sphere has, which the comparison with sphere->lods above does not.
    EXPECT_EQ(mesh_of(1)->lods.size(), 2u);
    EXPECT_EQ(mesh_of(2)->vertices.size(), box->vertices.size()) << "the wall";
    EXPECT_TRUE(mesh_of(2)->lods.empty());
}

// Each case makes one change to a prop that would otherwise be merged, so a failure points at the
// one condition named in the trace.
TEST(StaticBatch, WhatCanMoveHideOrBlendKeepsItsOwnRenderers) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each uses the
        // root or the part, whichever its case has to change.
        void (*make)(zk::GameObject& root, zk::MeshRenderer& part);
    };
    const Case cases[] = {
        {"a body on the root", [](zk::GameObject& root, zk::MeshRenderer&) { root.add_component<zk::Rigidbody>(); }},
        {"another component under it", [](zk::GameObject&, zk::MeshRenderer& part) { part.game_object().add_component<zk::Light>(); }},
        {"a transparent material", [](zk::GameObject&, zk::MeshRenderer& part) { part.materials.front().shader = zk::ShaderKind::Transparent; }},
        {"a hidden part", [](zk::GameObject&, zk::MeshRenderer& part) { part.game_object().set_active(false); }},
        {"a disabled renderer", [](zk::GameObject&, zk::MeshRenderer& part) { part.set_enabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Scenery for each case keeps one case's change from reaching the next.
        Scenery s;
        auto& root = s.prop("Kept", {0, 0, 0}, {1, 1, 1, 1});
        zk::MeshRenderer* part = Scenery::renderer(root);
        c.make(root, *part);
        // Read after make() has run, because the last case disables the renderer itself: the merge
        // must leave the flag as it found it, not set it to true.
        const bool was_enabled = part->enabled();
        const auto result = zk::merge_static_meshes({&root}, 80);
        EXPECT_TRUE(result.batches.empty());
        EXPECT_EQ(result.merged_renderers, 0);
        EXPECT_EQ(part->enabled(), was_enabled);
    }
}

} // namespace

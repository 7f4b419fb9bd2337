/*
 * Checks the state behind the drawing rather than pixels: material properties and their loading
 * errors, particles and trails, quality levels, and terrain geometry. Tests that need an engine
 * build their own, over the real content or a temporary directory written on the spot. Time moves
 * only by explicit ticks of 1/60 second, so the expected ages and counts follow from the number of
 * ticks. The quality level is static and outlives a test, unlike the engines.
 */
#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/material.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/terrain.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

TEST(Material, TextureOffsetsAndCopyingAllProperties) {
    Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
    Material paint;
    std::string error;
    ASSERT_TRUE(paint.set_texture(Material::kMainTex, "builtin:camo", error)) << error;
    paint.set_color({0.2f, 0.4f, 0.6f, 1});
    paint.set_texture_offset(Material::kMainTex, {0.25f, 0.5f});

    Material track;
    track.name = "track";
    // Offsets only exist where the material has the texture.
    track.set_texture_offset(Material::kBumpMap, {1, 1});
    // The offset set above is dropped, not kept for a texture added later, and reading it back
    // gives zero.
    EXPECT_FALSE(track.has_texture(Material::kBumpMap));
    EXPECT_EQ(track.get_texture_offset(Material::kBumpMap), Vec2(0));

    track.copy_properties_from(paint);
    EXPECT_EQ(track.name, "track") << "the name stays";
    EXPECT_EQ(track.color(), paint.color());
    EXPECT_TRUE(track.has_texture(Material::kMainTex));
    // The offset arrives together with its texture; track had neither before the copy.
    EXPECT_EQ(track.main_texture_offset(), Vec2(0.25f, 0.5f));
    // The copy is independent of its source.
    track.set_main_texture_offset({0.75f, 0});
    EXPECT_EQ(paint.main_texture_offset(), Vec2(0.25f, 0.5f));
}

// Both objects name the same steel file, so a shared material would show A's new offset on B as
// well. B must still have the texture from the file.
TEST(Material, RenderersOwnTheirMaterialCopies) {
    test::TempContent dir;
    dir.write("scenes/scenes.json", R"({"scenes": [{"name": "S", "file": "s.json"}]})");
    dir.write("materials/steel.json", R"({"color": [0.5, 0.5, 0.5], "main_texture": "builtin:checker"})");
    dir.write("scenes/s.json", R"({"objects": [
        {"name": "A", "components": [{"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "materials": ["steel"]}]},
        {"name": "B", "components": [{"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "materials": ["steel"]}]}]})");
    Engine engine(EngineConfig{dir.dir(), 1, true});
    // The result tests true when it holds an error, so false means the scene loaded and the
    // lookups below can be dereferenced.
    ASSERT_FALSE(engine.load_scene_now("S"));
    auto* a = engine.find("A")->get_component<MeshRenderer>();
    auto* b = engine.find("B")->get_component<MeshRenderer>();
    a->material().set_main_texture_offset({0.5f, 0});
    EXPECT_EQ(b->material().main_texture_offset(), Vec2(0));
    EXPECT_TRUE(b->material().has_texture(Material::kMainTex));
}

// One broken entry for a renderer's material list, as raw JSON, and a piece of text the load error
// has to contain.
struct BadMaterial {
    const char* json;
    const char* mentions;
};

class MaterialErrors : public ::testing::TestWithParam<BadMaterial> {};

TEST_P(MaterialErrors, NameTheFileAndThePlace) {
    test::TempContent dir;
    dir.write("scenes/scenes.json", R"({"scenes": [{"name": "S", "file": "s.json"}]})");
    // The scene text is cut open inside the materials array, so a case can be an inline object or
    // a quoted name: "missing" becomes "materials": ["missing"].
    dir.write("scenes/s.json", std::string(R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "materials": [)") +
                                   GetParam().json + "]}]}]}");
    Engine engine(EngineConfig{dir.dir(), 1, true});
    auto err = engine.load_scene_now("S");
    ASSERT_TRUE(err);
    EXPECT_NE(err->text().find("s.json"), std::string::npos) << err->text();
    EXPECT_NE(err->text().find(GetParam().mentions), std::string::npos) << err->text();
}

// In order: a texture that isn't there, a material file that isn't there, an unknown shader, and a
// misspelt property, which must be reported rather than ignored.
INSTANTIATE_TEST_SUITE_P(Cases, MaterialErrors,
                         ::testing::Values(BadMaterial{R"({"main_texture": "nope"})", "textures/nope"},
                                           BadMaterial{R"("missing")", "materials/missing.json"},
                                           BadMaterial{R"({"shader": "Glass"})", "shader"},
                                           BadMaterial{R"({"colour": [1, 0, 0]})", "colour"}));

TEST(ParticleSystem, BurstLivesItsLifetimeAndStopEnds) {
    Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
    engine.subsystem<RenderSystem>();
    // Set up while hidden, as content does, so waking sees the settings.
    auto& go = engine.create_object("Boom");
    go.set_active(false);
    auto& ps = go.add_component<ParticleSystem>();
    ps.preset = "explosion";
    // Keeps the tick after activation from starting the effect, so the burst below comes from
    // play() alone.
    ps.play_on_awake = false;
    go.set_active(true);
    engine.tick(1.0f / 60);
    EXPECT_FALSE(ps.is_playing());

    ps.play();
    // No tick has run since play(), so the whole burst must be emitted inside that call.
    EXPECT_EQ(ps.particle_count(), ps.burst_count);
    for (int i = 0; i < 30; ++i) engine.tick(1.0f / 60);
    EXPECT_TRUE(ps.is_playing()) << "particles live on after the half-second burst";
    // Playing and emitting are separate: a system still plays while particles live, even after it
    // has stopped making new ones.
    EXPECT_FALSE(ps.is_emitting());
    // Sixty more ticks bring the time since play() to 90 / 60 = 1.5 seconds.
    for (int i = 0; i < 60; ++i) engine.tick(1.0f / 60);
    EXPECT_EQ(ps.particle_count(), 0) << "every particle outlived its lifetime";
    EXPECT_FALSE(ps.is_playing());

    // A looping smoke keeps going until stopped.
    auto& smoke_go = engine.create_object("Smoke");
    smoke_go.set_active(false);
    auto& smoke = smoke_go.add_component<ParticleSystem>();
    smoke.preset = "smoke";
    // Nothing calls play() here; activating the object is what starts the smoke. The 120 ticks
    // below give it two seconds to build up.
    smoke_go.set_active(true);
    for (int i = 0; i < 120; ++i) engine.tick(1.0f / 60);
    EXPECT_GT(smoke.particle_count(), 10);
    // Passing true removes the living particles at once, before any tick.
    smoke.stop(true);
    EXPECT_EQ(smoke.particle_count(), 0);
    engine.tick(1.0f / 60);
    EXPECT_FALSE(smoke.is_playing());
}

TEST(TrailRenderer, PointsFollowTheObjectAndAgeOut) {
    Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
    engine.subsystem<RenderSystem>();
    auto& go = engine.create_object("Shell");
    auto& trail = go.add_component<TrailRenderer>();
    trail.time = 0.5f;
    for (int i = 0; i < 30; ++i) {
        go.transform().set_position({0, 0, i * 1.0f});
        engine.tick(1.0f / 60);
    }
    // Half a second at 60 frames per second: about 30 points, each a metre apart.
    EXPECT_NEAR(trail.position_count(), 30, 1);
    trail.clear();
    EXPECT_EQ(trail.position_count(), 0);
    trail.time = 0;
    // The jump would give the trail a new point to lay, so a count of zero is down to the time
    // setting and not to standing still.
    go.transform().set_position({0, 0, 100});
    engine.tick(1.0f / 60);
    EXPECT_EQ(trail.position_count(), 0) << "a time of zero keeps no points";
    trail.time = 0.5f;
    // The time is back at half a second, which leaves this flag as the only thing holding points
    // back during the next move.
    trail.emitting = false;
    go.transform().set_position({0, 0, 120});
    engine.tick(1.0f / 60);
    EXPECT_EQ(trail.position_count(), 0);
}

TEST(RenderSystem, EffectsStepOnlyWhileSwitchedOnHoweverTheyAreSwitched) {
    // The three ways an effect can go off: its own enabled flag, its object's active flag, or a
    // parent's, which leaves the object's own flag untouched.
    enum class Switch { Component, Object, Parent };
    for (const Switch how : {Switch::Component, Switch::Object, Switch::Parent}) {
        SCOPED_TRACE(static_cast<int>(how));
        Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
        auto& parent = engine.create_object("Convoy");
        auto& go = engine.create_object("Shell");
        // Parented so that moving the convoy carries the shell along, and so that switching the
        // convoy off reaches it.
        go.transform().set_parent(&parent.transform());
        auto& trail = go.add_component<TrailRenderer>();
        auto& smoke = go.add_component<ParticleSystem>();
        smoke.burst_count = 5;
        // Looping, so there are still particles to look at after the system has been off and on
        // again.
        smoke.looping = true;
        auto set_on = [&](bool on) {
            switch (how) {
            case Switch::Component:
                trail.set_enabled(on);
                smoke.set_enabled(on);
                break;
            case Switch::Object: go.set_active(on); break;
            case Switch::Parent: parent.set_active(on); break;
            }
        };
        float z = 0;
        // z is shared between calls and keeps growing, so every frame moves the trail one unit to
        // a new place. The parent moves even while the effects are off, so a trail still being
        // stepped would gain points.
        auto move_and_tick = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                parent.transform().set_position({0, 0, z += 1});
                engine.tick(1.0f / 60);
            }
        };
        move_and_tick(5);
        EXPECT_GT(trail.position_count(), 2);
        set_on(false);
        move_and_tick(5);
        // Zero, not just no growth: the points laid before the switch have to go too.
        EXPECT_EQ(trail.position_count(), 0) << "a switched-off trail gains no points";
        set_on(true);
        move_and_tick(5);
        EXPECT_GT(trail.position_count(), 2) << "switched on again, it is stepped again";
        // Must be fatal, since front() on an empty list is undefined.
        ASSERT_GT(smoke.particle_count(), 0);
        EXPECT_GT(smoke.particles().front().age, 0) << "switched on again, particles age";

        // Gone for good: later frames and new effects go on without it.
        engine.destroy(go);
        // The first frame after the destroy. trail and smoke belonged to the destroyed object and
        // must not be touched from here on.
        engine.tick(1.0f / 60);
        auto& next = engine.create_object("NextShell");
        auto& next_trail = next.add_component<TrailRenderer>();
        for (int i = 0; i < 5; ++i) {
            // This object has no parent, so it is moved directly.
            next.transform().set_position({0, 0, z += 1});
            engine.tick(1.0f / 60);
        }
        EXPECT_GT(next_trail.position_count(), 2);
    }
}

TEST(QualitySettings, LevelsClampAndAntiAliasingWaitsForAnExpensiveChange) {
    // The second argument allows expensive changes, so the anti-aliasing read below belongs to
    // level 4.
    QualitySettings::set_level(4, true);
    EXPECT_EQ(QualitySettings::level(), 4);
    EXPECT_GT(QualitySettings::current().shadows, 0);
    const int aa = QualitySettings::anti_aliasing();
    // With false, the level and its shadows change at once but the anti-aliasing stays as level 4
    // left it.
    QualitySettings::set_level(1, false);
    EXPECT_EQ(QualitySettings::current().shadows, 0) << "level 1 has no shadows";
    EXPECT_EQ(QualitySettings::anti_aliasing(), aa) << "kept until an expensive change";
    // Out-of-range levels go to the nearest end: 9 becomes 5 and -3 becomes 0, matching the six
    // names for levels 0 to 5.
    QualitySettings::set_level(9);
    EXPECT_EQ(QualitySettings::level(), 5);
    QualitySettings::set_level(-3);
    EXPECT_EQ(QualitySettings::level(), 0);
    EXPECT_EQ(QualitySettings::names().size(), 6u);
    // Leaves a known level for later tests in the same process.
    QualitySettings::set_level(3);
}

TEST(Terrain, SurfaceHeightMatchesTheGridAndDetailCanBeSwitchedOff) {
    Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
    auto& go = engine.create_object("Ground");
    // The position is the terrain's corner, not its centre: with a size of 20 it spans -10 to 10
    // in x and z, and its base is at height 2.
    go.transform().set_position({-10, 2, -10});
    auto& t = go.add_component<Terrain>();
    t.size = {20, 10, 20};
    t.resolution = 3;
    // A ridge along the middle row.
    t.heights = {0, 0, 0, 1, 1, 1, 0, 0, 0};
    // Heights are fractions of size.y, so the ridge's 1 stands 10 above the base. Three samples a
    // side make cells 10 units wide.
    t.rebuild();
    // World z 0 is local z 10, the middle row: 2 + 10 = 12.
    EXPECT_FLOAT_EQ(t.sample_height({0, 0, 0}), 12);
    EXPECT_FLOAT_EQ(t.sample_height({-10, 0, -10}), 2);
    // World z -5 is local z 5, halfway up the slope from 0 to 10: 2 + 5 = 7.
    EXPECT_FLOAT_EQ(t.sample_height({0, 0, -5}), 7);
    EXPECT_FLOAT_EQ(t.sample_height({50, 0, 0}), 2) << "outside: the object's height";
    // Between samples, on either triangle of a cell: the collider's surface.
    const Heightfield solid = t.heightfield();
    // The heightfield works in local coordinates, so 10 is taken off each position and the
    // object's height of 2 added back. The last point is the far corner, which still counts as
    // inside.
    for (const Vec2 local : {Vec2(3, 4), Vec2(8, 9), Vec2(13, 2), Vec2(17, 18), Vec2(20, 20)})
        EXPECT_FLOAT_EQ(t.sample_height({local.x - 10, 0, local.y - 10}), 2 + solid.height_at(local.x, local.y))
            << local.x << ", " << local.y;
    const auto mesh = t.surface_mesh();
    // 3 x 3 samples give 9 vertices; 2 x 2 cells of two triangles give 8 x 3 = 24 indices.
    EXPECT_EQ(mesh->vertices.size(), 9u);
    EXPECT_EQ(mesh->indices.size(), 24u);
    EXPECT_FALSE(t.grass_mesh()->vertices.empty());
    t.draw_trees_and_foliage = false;
    // Turning off trees and foliage leaves the terrain itself active.
    EXPECT_EQ(Terrain::active_terrain(), &t);
}

// The surface is drawn in patches with coarser forms: hilly ground keeps its detail out
// to where the coarse form strays a pixel, flat ground drops to two triangles a patch at
// once; every form's corners are the surface's own samples, and together the patches'
// full forms are the whole surface.
TEST(Terrain, SurfacePatchesCoverTheGroundAndTheirCoarserFormsStandOnItsSamples) {
    struct Case {
        const char* name;
        int resolution;
        float height;
        bool flat;
    };
    for (const Case c : {Case{"hills", 97, 30, false}, Case{"flat", 65, 10, true}}) {
        SCOPED_TRACE(c.name);
        Engine engine(EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
        auto& t = engine.create_object("Ground").add_component<Terrain>();
        t.size = {380, c.height, 380};
        t.resolution = c.resolution;
        t.seed = 4;
        t.heights.clear();
        // An empty list leaves the hills to be generated from the seed; a full grid of zeros keeps
        // the ground flat.
        if (c.flat) t.heights.assign(static_cast<size_t>(c.resolution) * c.resolution, 0.0f);
        t.awake();
        t.rebuild();
        const auto surface = t.surface_mesh();
        const auto& patches = t.surface_patches();
        // Resolution counts samples, one more than the cells: 97 gives 96 and 65 gives 64. Both
        // must divide evenly by the patch size for the patches to reach the edge.
        const int cells = c.resolution - 1, per_side = cells / Terrain::kPatchCells;
        ASSERT_EQ(patches.size(), static_cast<size_t>(per_side * per_side));
        size_t top_triangles = 0;
        for (const auto& p : patches) {
            // A patch of k cells a side has 2k² triangles on top and 8k in its skirt.
            const size_t k = Terrain::kPatchCells;
            ASSERT_EQ(p->indices.size() / 3, 2 * k * k + 8 * k);
            top_triangles += 2 * k * k;
            ASSERT_EQ(p->lods.size(), 4u) << "every 2nd, 4th, 8th and 16th sample";
            float from = 0;
            for (const MeshLod& l : p->lods) {
                // Equal starts are allowed because on flat ground all the forms begin at 0.
                EXPECT_GE(l.from, from);
                from = l.from;
                // The form's place in the list, plus one, is the number of halvings: the first has
                // k / 2 cells a side, the fourth k / 16. This needs l to be a reference into the
                // vector, not a copy.
                const size_t kl = k >> (&l - p->lods.data() + 1);
                ASSERT_EQ(l.mesh->indices.size() / 3, 2 * kl * kl + 8 * kl);
                // The top's vertices come first, (kl + 1)² of them: each one of the surface's.
                for (size_t i = 0; i < (kl + 1) * (kl + 1); ++i) {
                    const Vec3 v = l.mesh->vertices[i].position;
                    bool found = false;
                    // Patch and surface vertices are compared directly, so both must be in the
                    // same local space, with no offset per patch.
                    for (const Vertex& sv : surface->vertices) found |= glm::length(sv.position - v) < 1e-4f;
                    ASSERT_TRUE(found) << "vertex " << i << " of a coarse form is on the surface";
                }
            }
            if (c.flat) {
                // The last form is the coarsest. Starts never fall from one form to the next and
                // begin at 0 or more, so a 0 here means every form starts at 0.
                EXPECT_EQ(p->lods.back().from, 0) << "flat ground loses nothing at once";
            }
        }
        // Skirts are left out of the sum, since the whole surface has none: for 96 cells a side
        // both come to 2 x 96 x 96 = 18432.
        EXPECT_EQ(top_triangles, surface->indices.size() / 3);
        if (!c.flat) {
            float farthest = 0;
            // The front form is the first step down in detail. Only the largest start is checked,
            // as a patch with gentle ground may drop early.
            for (const auto& p : patches) farthest = std::max(farthest, p->lods.front().from);
            EXPECT_GT(farthest, 20) << "hills keep their detail near the camera";
        }
    }
}

} // namespace

// Shells fired at a wall thinner than one physics step of their flight: the wall is
// hit at its face, and the mark it keeps sits on that face, visible from the gun.

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/quality.hpp"
#include "game/weapons/impact_effects.hpp"
#include "game/weapons/object_pool.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

struct WallCase {
    const char* shell;
    float thickness;
};

class ShellMarksOnWalls : public ::testing::TestWithParam<WallCase> {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        level = zk::QualitySettings::level();
        // The quality level outlives this test, so the old one is kept in `level` and put back in
        // TearDown; otherwise later tests in the same process would run at level 3.
        zk::QualitySettings::set_level(3, false);
    }
    void TearDown() override { zk::QualitySettings::set_level(level, false); }
    int level = 0;
};

TEST_P(ShellMarksOnWalls, TheMarkLiesOnTheFaceTowardsTheGun) {
    const WallCase& c = GetParam();
    WeaponSystem::Pool = nullptr;
    zk::Engine engine(
        zk::EngineConfig{std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content", 7, true});
    constexpr float kFace = 30;
    auto& wall = engine.create_object("Wall");
    // The box is centred half its thickness behind kFace, so the near face sits at z = 30 whatever
    // the case: a 0.5 wall is centred at 30.25, a 5.0 wall at 32.5.
    wall.transform().set_position({0, 0, kFace + c.thickness / 2});
    wall.add_component<zk::BoxCollider>().size = {20, 6, c.thickness};
    wall.add_component<danhen>().danhenji =
        const_cast<zk::GameObject*>(engine.find_template("ShellMark"));
    auto& launcher = engine.create_object("Gun").add_component<WeaponLauncher>();
    launcher.Spread = 0;
    launcher.Missile = const_cast<zk::GameObject*>(engine.find_template(c.shell));
    ASSERT_NE(launcher.Missile.get(), nullptr);
    for (int i = 0; i < 130; ++i)
        engine.tick(1.0f / 120);
    launcher.Shoot();
    for (int i = 0; i < 60; ++i)
        engine.tick(1.0f / 120);

    int marks = 0;
    for (auto& go : engine.objects()) {
        // Inactive and destroyed copies are skipped, so the count covers only marks that are
        // showing.
        if (go->name != "ShellMark" || !go->active_in_hierarchy() || go->destroyed()) continue;
        ++marks;
        const zk::Transform& scorch = *go->transform().children().front();
        EXPECT_NEAR(scorch.position().z, kFace, 0.1f + 1e-4f) << "on the face, not inside the wall";
        // Strictly less than kFace: together with the check above, the mark must lie between about
        // 29.9 and 30, so one exactly level with the face fails too.
        EXPECT_LT(scorch.position().z, kFace) << "just in front of it";
        // A flat disc: its axis along the wall's normal, so it lies flat on the face.
        EXPECT_GT(std::abs((scorch.rotation() * zk::Vec3(0, 1, 0)).z), 0.99f);
    }
    EXPECT_EQ(marks, 1) << "the shell stops at the wall instead of passing through";
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellMarksOnWalls,
                         ::testing::Values(WallCase{"Shell_AP", 0.5f}, WallCase{"Shell_AP", 1.2f},
                                           WallCase{"Shell_HE", 1.2f}, WallCase{"Shell_HE", 5.0f}),
                         [](const auto& info) {
                             // Google Test allows only letters, digits and underscores in these
                             // names, so the thickness is scaled by ten to lose its decimal point:
                             // 0.5 gives Shell_AP_5 and 1.2 gives Shell_AP_12. Two cases whose
                             // names came out equal would be refused.
                             return std::string(info.param.shell) + "_" +
                                    std::to_string(static_cast<int>(info.param.thickness * 10));
                         });

} // namespace

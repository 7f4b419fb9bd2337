// The AI tank templates carry the hit marker: while the player's tank was the last to
// hit one, a red marker hangs above it; it goes once another tank has hit it.

#include "engine/core/engine.hpp"
#include "game/battle/game_manager.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The parameter is the name of the template to spawn.
class AiTankHitMarker : public ::testing::TestWithParam<const char*> {};

TEST_P(AiTankHitMarker, HangsOverTheTankWhileThePlayerHitItLast) {
    zk::set_console_log(false);
    zk::Engine engine(zk::EngineConfig{std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content", 3, true});
    auto& controls = engine.create_object("Controls").add_component<TankController>();
    // `player` counts as the player's tank through this chain: GameManager to TankControl, and
    // from there to TargetTank.
    engine.create_object("GameManager").add_component<GameManager>().TankControl = &controls;
    auto& player = engine.create_object("PlayerTank");
    controls.TargetTank = &player.add_component<Tank>();
    auto& other = engine.create_object("Other");

    zk::GameObject* enemy = engine.spawn_template(GetParam());
    ASSERT_NE(enemy, nullptr);
    enemy->transform().set_position({10, 0, 40});
    Tank* tank = enemy->get_component<Tank>();
    ASSERT_NE(tank, nullptr);
    const auto markers = [&] {
        int n = 0;
        // A destroyed object can still be in the engine's list, so it is skipped. The height is
        // checked here, so every count also proves that each live marker hangs 5 units above the
        // tank.
        for (auto& go : engine.objects())
            if (go->name == "HitMarker" && go->active_in_hierarchy() && !go->destroyed()) {
                ++n;
                EXPECT_NEAR(go->transform().position().y - enemy->transform().position().y, 5, 0.01f);
            }
        return n;
    };
    // Twelve of these frames make a tenth of a second, which must be enough for the last markers
    // to vanish after LatestHit changes.
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            engine.tick(1.0f / 120);
    };

    run(12);
    EXPECT_EQ(markers(), 0) << "nobody has hit it";
    // LatestHit is written directly, so the test needs no shell and the tank loses no hit points.
    tank->LatestHit = &player;
    run(12);
    EXPECT_GT(markers(), 0) << "the player hit it last";
    tank->LatestHit = &other;
    run(12);
    EXPECT_EQ(markers(), 0) << "each marker removes itself soon after";
}

INSTANTIATE_TEST_SUITE_P(Templates, AiTankHitMarker, ::testing::Values("AITankRed", "AITankBlue"));

} // namespace

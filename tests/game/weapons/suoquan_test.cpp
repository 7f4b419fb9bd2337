#include "engine/core/engine.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_tracks_controller.hpp"
#include "game/weapons/suoquan.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include "weapons_fixture.hpp"

#include <gtest/gtest.h>

namespace {

/// The aim ring over a gun with the default scatter, the player's drive (no stick: its
/// throttle is set directly) and the player controls in aim mode.
class AimRing : public WeaponsTest {
  protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        controls = &engine.create_object("Controls").add_component<TankController>();
        tracks = &engine.create_object("Tank").add_component<PlayerTracksController>();
        gun = &engine.create_object("Muzzle").add_component<WeaponLauncher>();
        auto& hud = engine.create_object("Ring");
        ring = &hud.add_component<suoquan>();
        ring->WeaponLauncher = gun;
        ring->suoquantime = 1.5f;
        for (auto* w : {&ring->quan, &ring->quanUI, &ring->huokongjisuan, &ring->jisuanwanbi}) {
            auto& go = engine.create_object("Widget");
            go.transform().set_parent(&hud.transform(), false);
            *w = &go;
        }
        engine.tick(kDt);
    }
    float ringScale() const { return ring->quan->transform().local_scale().x; }
    bool computed() const {
        return ring->jisuanwanbi->active_self() && !ring->huokongjisuan->active_self();
    }

    TankController* controls = nullptr;
    PlayerTracksController* tracks = nullptr;
    WeaponLauncher* gun = nullptr;
    suoquan* ring = nullptr;
};

TEST_F(AimRing, StandingStillNarrowsTheSpreadOnlyAfterTheSetTimeAndMovingWidensItAtOnce) {
    struct Step {
        float throttle, steer, seconds;
        float spread, scale;
        bool computed;
    };
    const Step steps[] = {
        {0, 0, 1.3f, 1, 1, false},        // still counting: the scene's spread stays
        {0, 0, 0.3f, 0, 0.2f, true},      // 1.5 s still: no scatter, narrow ring
        {0.5f, 0, 0.02f, 5, 0.6f, false}, // throttle: wide at once
        {0, -1, 1.0f, 5, 0.6f, false},    // steering alone counts as moving
        {0, 0, 1.4f, 5, 0.6f, false},     // the count starts again when it stops
        {0, 0, 0.2f, 0, 0.2f, true},
    };
    for (const Step& s : steps) {
        tracks->accelG = s.throttle;
        tracks->steerG = s.steer;
        run(s.seconds);
        SCOPED_TRACE(testing::Message() << "throttle " << s.throttle << " steer " << s.steer);
        EXPECT_FLOAT_EQ(gun->Spread, s.spread);
        EXPECT_FLOAT_EQ(ringScale(), s.scale);
        if (s.spread != 1) {
            EXPECT_EQ(computed(), s.computed);
        }
    }
}

TEST_F(AimRing, TheRingWidgetShowsInAimModeOnly) {
    for (bool aim : {true, false, true}) {
        controls->miaozhun = aim;
        engine.tick(kDt);
        EXPECT_EQ(ring->quanUI->active_self(), aim);
    }
}

} // namespace

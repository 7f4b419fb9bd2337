/*
 * Places a radar and a player in an empty engine and checks where the radar's square sits, how
 * world offsets turn into pixels and which images get drawn. Each test sets fields, ticks, and
 * then reads the radar or the GUI draw list, which drawn() filters by image name. A changed field
 * shows up in those results only after the next tick.
 */
#include "engine/core/engine.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/radar_system.hpp"

#include <gtest/gtest.h>

namespace {

constexpr float kDt = 1.0f / 120;

class Radar : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expected corners are worked out from this size, so it has to be fixed before a test
        // ticks the engine.
        zk::Screen::set_size(1280, 720);
        player = &engine.create_object("Player");
        player->transform().set_position({10, 0, 20});
        radar = &engine.create_object("Radar").add_component<RadarSystem>();
        radar->Player = player;
    }
    zk::GameObject& enemy(const zk::Vec3& offset) {
        auto& go = engine.create_object("Enemy");
        go.tag = "Enemy";
        // Offsets count from the player, who stands away from the origin, so a radar that measured
        // from the world's origin would fail.
        go.transform().set_position(player->transform().position() + offset);
        return go;
    }
    std::vector<zk::DrawCall> drawn(const std::string& image) {
        std::vector<zk::DrawCall> out;
        for (const auto& c : engine.subsystem<zk::UiSystem>().gui_draw_list().calls)
            if (c.image == image) out.push_back(c);
        return out;
    }
    zk::Engine engine{zk::EngineConfig{}};
    zk::GameObject* player = nullptr;
    RadarSystem* radar = nullptr;
};

TEST_F(Radar, AlignmentPlacesTheSquare) {
    struct Case {
        Alignment a;
        zk::Vec2 corner;
    };
    radar->Size = 200;
    radar->PositionOffset = {5, 7};
    // A right or bottom edge subtracts the square and then adds the offset: 1280 - 200 + 5 = 1085
    // and 720 - 200 + 7 = 527. Centred, x is 640 - 100 + 5 = 545.
    for (const Case& c :
         {Case{Alignment::None, {5, 7}}, Case{Alignment::LeftTop, {5, 7}},
          Case{Alignment::RightTop, {1085, 7}}, Case{Alignment::LeftBot, {5, 527}},
          Case{Alignment::RightBot, {1085, 527}}, Case{Alignment::MiddleTop, {545, 207}},
          Case{Alignment::MiddleBot, {545, 527}}}) {
        radar->PositionAlignment = c.a;
        engine.tick(kDt);
        EXPECT_EQ(radar->inposition, c.corner) << static_cast<int>(c.a);
    }
}

TEST_F(Radar, ScaleTwoHalvesDistancesRangeAndMarkers) {
    radar->Scale = 2;
    radar->EnemyTag = {"Enemy"};
    radar->Navtexture = {"builtin:checker"}; // 128 x 128 pixels
    enemy({100, 0, 0});
    // 199 and 201 lie on either side of the range of 200 that applies at this scale.
    enemy({0, 0, 199});
    enemy({0, 0, -201}); // beyond Distance x Scale
    engine.tick(kDt);
    // Size keeps its default here, and half of that side is 200.
    const zk::Vec2 centre = radar->inposition + zk::Vec2(200, 200);
    EXPECT_EQ(radar->ConvertToNavPosition(player->transform().position() + zk::Vec3(100, 0, 0)),
              centre + zk::Vec2(50, 0));
    // Screen y grows downward, so 40 units north at scale 2 become 20 pixels less.
    EXPECT_EQ(radar->ConvertToNavPosition(player->transform().position() + zk::Vec3(0, 0, 40)),
              centre + zk::Vec2(0, -20))
        << "north is up on the screen";
    const auto markers = drawn("builtin:checker");
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_FLOAT_EQ(markers[0].rect.width, 64);
    EXPECT_EQ(markers[0].rect.center(), centre + zk::Vec2(50, 0));
}

TEST_F(Radar, MarkersOutsideTheSquareAreSkipped) {
    radar->Size = 200;
    radar->EnemyTag = {"Enemy"};
    radar->Navtexture = {"builtin:checker"};
    enemy({40, 0, 0}); // 40 + 64 >= 100: its half width would stick out
    // 35 + 64 = 99 stays below the half side of 100, so this one is drawn.
    enemy({35, 0, 0});
    engine.tick(kDt);
    EXPECT_EQ(drawn("builtin:checker").size(), 1u);
}

TEST_F(Radar, ANonPositiveScaleBecomesOne) {
    // Distances are divided by Scale, so zero would break the division and a negative value would
    // mirror the map; the tick writes the corrected value back to the field.
    for (float s : {0.0f, -3.0f}) {
        radar->Scale = s;
        engine.tick(kDt);
        EXPECT_EQ(radar->Scale, 1);
    }
}

TEST_F(Radar, TheCompassTurnsUnlessTheMapDoes) {
    radar->NavCompass = "builtin:white";
    radar->game_object().transform().set_rotation(zk::euler(0, 30, 0));
    engine.tick(kDt);
    auto compass = drawn("builtin:white");
    ASSERT_EQ(compass.size(), 1u);
    EXPECT_FALSE(compass[0].matrix.is_identity()) << "north-up map: the compass turns";
    radar->MapRotation = true;
    engine.tick(kDt);
    compass = drawn("builtin:white");
    ASSERT_EQ(compass.size(), 1u);
    // At the same 30 degree heading a turned matrix would have about 0.87 here.
    EXPECT_NEAR(compass[0].matrix.a, 1, 1e-5f) << "turning map: the compass stays upright";
    EXPECT_NEAR(compass[0].matrix.b, 0, 1e-5f);
}

TEST_F(Radar, HiddenRadarDrawsNothing) {
    // With an image set there is something to draw, so the empty list shows the effect of Show.
    radar->NavBG = "builtin:white";
    radar->Show = false;
    engine.tick(kDt);
    EXPECT_TRUE(drawn("builtin:white").empty());
}

} // namespace

// The tank's body, weak-spot and armour receivers of "ApplyDamage": how much each
// removes, when each ignores a hit, who sees damage numbers, and the notices.

#include "engine/audio/audio_source.hpp"
#include "engine/core/message.hpp"
#include "game/menus/localization_manager.hpp"

#include "damage_model_fixture.hpp"

#include <gtest/gtest.h>

namespace {

// Drives the three receivers of one enemy tank by name, so the tables below can list a receiver
// and a shooter as plain strings.
class HitZones : public DamageModelTest {
  protected:
    /// The object of a receiver by its short name.
    zk::GameObject& receiver(const std::string& which) {
        // Any name other than "weak" or "armour" means the body, so a misspelt name in a table
        // would test the body without complaint.
        if (which == "weak") return weak->game_object();
        if (which == "armour") return armour->game_object();
        return *enemy_go;
    }
    zk::GameObject& shooter(const std::string& who) {
        return who == "player" ? player->game_object() : *stranger;
    }
    /// Frames, from now on, in which `source` draws its notice.
    int frames_shown(const std::string& source, float seconds) {
        // Ticks the engine itself, so the timers of all objects advance while it counts. It runs
        // the full time even after the notice has gone, so a notice that came back would be
        // counted too.
        int shown = 0;
        // The margin of 1e-4 absorbs the rounding error of summing kDt, which could otherwise add
        // one tick.
        for (float t = 0; t < seconds - 1e-4f; t += kDt) {
            engine.tick(kDt);
            if (!drawn_by(source).empty()) ++shown;
        }
        return shown;
    }
};

TEST_F(HitZones, PartsFindTheirTankAmongTheRootsChildren) {
    EXPECT_EQ(weak->tank.get(), enemy);
    EXPECT_EQ(armour->tank.get(), enemy);
}

// The deck carries both kinds of part under a root without a tank. One message reaches both, and
// neither takes a target, starts its notice or shows a number; the fixture's enemy keeps its 100.
TEST_F(HitZones, APartWhoseRootHoldsNoTankIgnoresEveryHit) {
    auto& prop = engine.create_object("Prop");
    auto& deck = engine.create_object("Deck");
    deck.transform().set_parent(&prop.transform(), false);
    HitZone* parts[] = {&deck.add_component<HitMultiplier>(),
                        &deck.add_component<HitMultiplier2>()};
    for (HitZone* z : parts)
        z->damageObject = popup;
    // Lets the parts look for their tank before the hit arrives, so the empty result comes from a
    // search that has run.
    engine.tick(kDt);
    zk::send_message(deck, "ApplyDamage", DamagePack{30, 0, &player->game_object()});
    for (HitZone* z : parts) {
        EXPECT_FALSE(z->tank);
        EXPECT_FALSE(z->Weak);
    }
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(enemy->HP, 100);
}

TEST_F(HitZones, EachReceiverRemovesItsShareTruncatedTowardZero) {
    struct Case {
        const char* where;
        float multiplier;
        int damage;
        int hp_after;
    };
    // The body ignores the multiplier, the weak spot multiplies by it and the armour divides by
    // it. With 45 damage, weak x1.5 gives 67.5, which removes 67 and leaves 33; armour x2 gives
    // 22.5, which removes 22 and leaves 78. One point on armour x2 comes to 0, yet the shooter is
    // still recorded.
    const Case cases[] = {
        {"body", 2, 45, 55},    {"weak", 2, 45, 10},   {"armour", 2, 45, 78},
        {"weak", 1.5f, 45, 33}, {"armour", 3, 10, 97}, {"armour", 2, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " x" + std::to_string(c.multiplier) + " " +
                     std::to_string(c.damage));
        enemy->HP = 100;
        weak->DamageMultiplier = armour->DamageMultiplier = c.multiplier;
        zk::send_message(receiver(c.where), "ApplyDamage", DamagePack{c.damage, 0, stranger});
        EXPECT_EQ(enemy->HP, c.hp_after);
        EXPECT_EQ(enemy->LatestHit.get(), stranger);
    }
}

TEST_F(HitZones, OnlyHitPointsBelowZeroTurnAHitAway) {
    struct Case {
        const char* where;
        int hp_before, damage, hp_after;
        bool dies;
        bool records_shooter;
    };
    // A tank at exactly 0 still takes a hit and dies from it; only a negative value turns hits
    // away. The multiplier is 2 here: 5 on the weak spot at 0 gives -10, 5 on the armour gives -2,
    // and 40 on the armour takes 20 of 30. A part that turns a hit away does not record the
    // shooter, while the body does.
    const Case cases[] = {
        {"body", 10, 10, 0, true, true},      {"body", 0, 5, -5, true, true},
        {"body", -5, 20, -5, false, true},    {"weak", 0, 5, -10, true, true},
        {"weak", -5, 5, -5, false, false},    {"armour", 0, 5, -2, true, true},
        {"armour", -5, 40, -5, false, false}, {"armour", 30, 40, 10, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " at " + std::to_string(c.hp_before));
        enemy->HP = c.hp_before;
        // The rows share one enemy, so the shooter and the death count of the previous row must be
        // cleared.
        enemy->LatestHit = nullptr;
        deaths->deaths = 0;
        zk::send_message(receiver(c.where), "ApplyDamage", DamagePack{c.damage, 0, stranger});
        EXPECT_EQ(enemy->HP, c.hp_after);
        EXPECT_EQ(deaths->deaths, c.dies ? 1 : 0);
        // The body records its attacker even when it ignores the hit.
        EXPECT_EQ(enemy->LatestHit.get() == stranger, c.records_shooter);
    }
}

TEST_F(HitZones, NumbersShowThePlayersHitsOnTheBodyAndEveryonesOnTheParts) {
    struct Case {
        const char* where;
        const char* who;
        bool shown;
        int value;
        zk::Vec3 at;
    };
    // A hit of 30 shows 30 on the body, 60 on the weak spot and 15 on the armour. Only a
    // stranger's hit on the body shows no number, so the value and position in that row are not
    // read.
    const Case cases[] = {
        {"body", "stranger", false, 0, {}},
        {"body", "player", true, 30, {10, 8, 20}},
        {"weak", "stranger", true, 60, {10, 9, 18}},
        {"weak", "player", true, 60, {10, 9, 18}},
        {"armour", "stranger", true, 15, {10, 8.5f, 23}},
        {"armour", "player", true, 15, {10, 8.5f, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " by " + c.who);
        enemy->HP = 1000;
        // Numbers from earlier rows may still exist, so the test compares counts and reads the
        // newest one.
        const size_t before = popups().size();
        zk::send_message(receiver(c.where), "ApplyDamage", DamagePack{30, 0, &shooter(c.who)});
        const auto now = popups();
        ASSERT_EQ(now.size(), before + (c.shown ? 1 : 0));
        if (!c.shown) continue;
        EXPECT_EQ(now.back()->DamageValue, c.value) << "the amount removed";
        EXPECT_EQ(now.back()->transform().position(), c.at);
    }
}

// The second round shows that the timer went back to 0 after the first, so a later hit gets its
// full time again. A stranger's hit starts the same timer but draws nothing.
TEST_F(HitZones, TheWeakSpotNoticeLastsItsTimeAtEveryHitByThePlayer) {
    const std::string source = "Enemy/EngineDeck/HitMultiplier";
    enemy->HP = 1000;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        weak->ApplyDamage(DamagePack{10, 0, &player->game_object()});
        EXPECT_NEAR(frames_shown(source, 1), 50, 1) << "XianshiTime 0.5 s at 100 frames a second";
        EXPECT_FALSE(weak->Weak);
        EXPECT_EQ(weak->time, 0);
    }
    weak->ApplyDamage(DamagePack{10, 0, stranger});
    EXPECT_EQ(frames_shown(source, 1), 0) << "another shooter's hit shows nothing";
    EXPECT_FALSE(weak->Weak) << "but its timer still ran out";
}

TEST_F(HitZones, NoticesDrawTheirImageInTheNoticeRectangle) {
    struct Case {
        const char* device_language;
        const char* weak_image;
    };
    const Case cases[] = {{"ChineseSimplified", "weak_cn"}, {"English", "weak_en"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device_language);
        LocalizationManager language(c.device_language);
        weak->lomg = &language;
        weak->ApplyDamage(DamagePack{1, 0, &player->game_object()});
        // One point on the armour is truncated to no damage at all, and the notice must appear all
        // the same.
        armour->ApplyDamage(DamagePack{1, 0, &player->game_object()});
        engine.tick(kDt);
        // A fifth of the 1280 by 720 screen each way, which is 256 by 144.
        const zk::Rect expected{515, 100, 1280 / 5, 720 / 5};
        const auto w = drawn_by("Enemy/EngineDeck/HitMultiplier");
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].kind, zk::DrawKind::Image);
        EXPECT_EQ(w[0].image, c.weak_image);
        EXPECT_EQ(w[0].rect, expected);
        const auto a = drawn_by("Enemy/Glacis/HitMultiplier2");
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].image, "weak_cn") << "the armour notice has one image for both languages";
        EXPECT_EQ(a[0].rect, expected);
        // The language object lives for one pass of the loop, so the link to it must not outlast
        // the pass. The second that follows lets both notices run out before the next hits.
        weak->lomg = nullptr;
        run(1);
    }
}

TEST_F(HitZones, TheArmourNoticeRestartsTheRicochetOnEveryPass) {
    content.write("sounds/ricochet.json",
                  R"({"duration": 0.4, "wave": "sine", "frequency": 2000})");
    // The sound must not start by itself, or the check after the stranger's hit would fail for the
    // wrong reason.
    auto& sound = armour->game_object().add_component<zk::AudioSource>();
    sound.clip = "ricochet";
    sound.play_on_awake = false;
    armour->tiaodan = &sound;
    enemy->HP = 1000;
    armour->ApplyDamage(DamagePack{10, 0, stranger});
    engine.tick(kDt);
    EXPECT_FALSE(sound.is_playing()) << "not for another shooter's hit";
    // Lets the timer started by the stranger's hit run out, so the frames below belong to the
    // player's hit alone.
    run(1);
    armour->ApplyDamage(DamagePack{10, 0, &player->game_object()});
    for (int frame = 0; frame < 3; ++frame) {
        // The clip lasts 0.4 s and would play on over these frames. Stopping it first means that a
        // playing sound can only have been started by this tick.
        sound.stop();
        engine.tick(kDt);
        EXPECT_TRUE(sound.is_playing()) << "frame " << frame;
    }
    run(1);
    sound.stop();
    engine.tick(kDt);
    EXPECT_FALSE(sound.is_playing()) << "the notice is over";
}

TEST_F(HitZones, ATankThatTiltsPastTheFlipRatioWearsDown3PointsAFrame) {
    struct Case {
        float tilt_degrees;
        int lost_per_frame;
    };
    // The limit lies between 40 and 60 degrees. Past it, 0.1 s is 10 frames of 3 points each, so
    // 100 falls to 70.
    const Case cases[] = {{0, 0}, {40, 0}, {60, 3}, {90, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tilt_degrees);
        enemy->HP = 100;
        enemy_go->transform().set_rotation(zk::euler(0, 0, c.tilt_degrees));
        run(0.1f);
        EXPECT_EQ(enemy->HP, 100 - 10 * c.lost_per_frame);
    }
}

} // namespace

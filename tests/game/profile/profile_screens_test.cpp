// The profile screens in the shipped scenes, run in-process on a throwaway profile: the
// archive's first run and reset-all, the garage's paints and the lottery's edge cases.

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/renderer.hpp"
#include "engine/store/profile_store.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_game.hpp"
#include "game/modes/victory.hpp"
#include "game/profile/caizhi_cotroller.hpp"
#include "game/profile/caizhitihuan.hpp"
#include "game/profile/choujiang.hpp"
#include "game/profile/profile_keys.hpp"
#include "game/profile/wanjiadangan.hpp"
#include "game/profile/zong_ms.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A fixed step of 120 ticks a second, so timers in these tests depend on the number of ticks and
// not on the clock.
constexpr float kDt = 1.0f / 120;

/// An engine on the shipped content with an empty profile.
struct Game {
    zk::Engine engine{zk::EngineConfig{std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content"}};
    // The profile and its mirrors are shared by the whole process and outlive each Game. Emptying
    // the store and then reloading the mirrors from it keeps one test's money and rewards out of
    // the next; in the other order the mirrors would pick up the old values again.
    Game() {
        zk::set_console_log(false);
        profile().clear();
        ReloadProfileMirrors();
    }
    // Loads at once and runs one frame, so checks see the scene after its first update. A failed
    // ASSERT in here leaves only this helper; the calling test goes on.
    void load(const std::string& scene) {
        auto e = engine.load_scene_now(scene);
        ASSERT_FALSE(e) << e->text();
        engine.tick(kDt);
    }
    // Presses the button through its component, without pointer input, then runs one frame so that
    // labels and panels can follow.
    void click(const std::string& path) {
        zk::GameObject* go = engine.find(path);
        ASSERT_TRUE(go) << path;
        go->get_component<zk::Button>()->click();
        engine.tick(kDt);
    }
    // A missing object gives a text that names its path, so the comparison fails with a readable
    // message instead of a crash.
    std::string text(const std::string& path) {
        zk::GameObject* go = engine.find(path);
        return go ? go->get_component<zk::Text>()->text : "<no " + path + ">";
    }
    // Looks at the object's own flag and not at its parents. A missing object counts as inactive.
    bool active(const std::string& path) {
        zk::GameObject* go = engine.find(path);
        return go && go->active_self();
    }
    void run(float seconds) {
        // Adding a half rounds to the nearest tick: 3.05 s is 366 ticks, which plain truncation of
        // the float quotient could turn into 365.
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i)
            engine.tick(kDt);
    }
};

} // namespace

TEST(ProfileArchive, FirstRunClearsTheArchiveOnceThenShowsZerosAndNotCleared) {
    Game g;
    // Left by an older game: the first run clears these even though they hold values.
    profile().set(ProfileKey::shengli, 7);
    // Playerzhanji is not set, which makes the next load a first run in spite of these values.
    profile().set(ProfileKey::dScore, 3);
    profile().set(ProfileKey::Money, 55);
    g.load("zolvek_archive");
    EXPECT_EQ(profile().get(ProfileKey::Playerzhanji), 1);
    // Passes for an absent key as well as for a stored 0.
    EXPECT_FALSE(profile().has(ProfileKey::dScore) && profile().get(ProfileKey::dScore) != 0);
    EXPECT_EQ(profile().get(ProfileKey::Money), 55) << "only the archive keys are cleared";
    for (const char* row : {"VictoriesRow", "DefeatsRow"})
        EXPECT_EQ(g.text(std::string("Canvas/Panel/") + row + "/Value"), "0");
    EXPECT_EQ(g.text("Canvas/Panel/StoryRow/Value"), "未通关");

    // Later starts leave the archive alone.
    profile().set(ProfileKey::shengli, 4);
    // Playerzhanji is 1 by now, so the clearing is skipped and the 4 reaches the screen.
    g.load("zolvek_archive");
    EXPECT_EQ(profile().get(ProfileKey::shengli), 4);
    EXPECT_EQ(g.text("Canvas/Panel/VictoriesRow/Value"), "4");

    // The record button shows the ratings panel on the first click and hides it on the next.
    EXPECT_FALSE(g.active("Canvas/Panel/Ratings"));
    g.click("Canvas/Panel/RatingsButton");
    EXPECT_TRUE(g.active("Canvas/Panel/Ratings"));
    // The D cell is the telling one: dScore held 3 before the first run.
    for (const char* grade : {"SSS", "S", "A", "B", "C", "D"})
        EXPECT_EQ(g.text(std::string("Canvas/Panel/Ratings/") + grade + "Cell/Value"), "0")
            << grade;
    g.click("Canvas/Panel/RatingsButton");
    EXPECT_FALSE(g.active("Canvas/Panel/Ratings"));
}

TEST(ProfileArchive, ResetAllAsksFirstThenEmptiesTheStoreAndTheMirrors) {
    Game g;
    // minimap.zoom belongs to no profile screen; it shows that the reset empties the whole store
    // and not just the archive's keys.
    profile().set_all({{ProfileKey::Money, 900},
                       {ProfileKey::jiangli, 2},
                       {ProfileKey::quality, 2},
                       {"minimap.zoom", 5}});
    g.load("zolvek_lottery"); // loads money and rewards into the mirrors
    EXPECT_EQ(zongMS::zongmoney, 900);
    // Playerzhanji is still missing, so this load does the first-run clearing. The 3 victories are
    // stored after it because they would be wiped otherwise, and the second load then shows them
    // to the screen.
    g.load("zolvek_archive");
    profile().set(ProfileKey::shengli, 3);
    g.load("zolvek_archive");

    g.click("Canvas/Panel/ResetButton");
    EXPECT_TRUE(g.active("Canvas/Confirm"));
    EXPECT_EQ(profile().get(ProfileKey::Money), 900)
        << "nothing is deleted before the confirmation";
    // Declining has to close the box and leave the store as it was, before the same question is
    // asked again and accepted.
    g.click("Canvas/Confirm/Box/NoButton");
    EXPECT_FALSE(g.active("Canvas/Confirm"));
    EXPECT_EQ(profile().get(ProfileKey::Money), 900);

    g.click("Canvas/Panel/ResetButton");
    g.click("Canvas/Confirm/Box/YesButton");
    EXPECT_FALSE(g.active("Canvas/Confirm"));
    // Playerzhanji goes too, so the next visit to the archive counts as a first run again.
    for (const char* key : {ProfileKey::Money, ProfileKey::jiangli, ProfileKey::quality,
                            ProfileKey::shengli, ProfileKey::Playerzhanji, "minimap.zoom"})
        EXPECT_FALSE(profile().has(key)) << key;
    // The mirrors are static and survive scene changes, so emptying the store alone would leave
    // the old 900 in memory.
    EXPECT_EQ(zongMS::zongmoney, 0);
    EXPECT_EQ(choujiang::jiangli, 0);
    EXPECT_EQ(wanjiadangan::shengli, 0);
    EXPECT_EQ(g.text("Canvas/Panel/VictoriesRow/Value"), "0");

    // A draw after the reset must not write the old 900 back.
    g.load("zolvek_lottery");
    g.click("Canvas/Panel/DrawButton");
    // Not even a 0 may be written: a refused draw does not touch the store.
    EXPECT_FALSE(profile().has(ProfileKey::Money));
    EXPECT_EQ(g.text("Canvas/Panel/Message/Tishi"), "Lack of money");
}

TEST(Garage, APaintIsPaidForOnceWhateverIsAppliedBetween) {
    Game g;
    profile().set(ProfileKey::Money, 1000);
    g.load("zolvek_garage");
    // Looks the turret up on each call, because loading the garage again replaces the object.
    const auto turret_color = [&] {
        return g.engine.find_with_tag("paota")
            ->get_component<zk::MeshRenderer>()
            ->material()
            .color();
    };
    // Points into the scene loaded just now, so it must not be used after the garage is loaded
    // again below. The prices are copied and stay usable.
    const auto* shop = g.engine.find_object_of_type<caizhitihuan>();
    ASSERT_TRUE(shop);
    const int price1 = shop->pifujiage1, price2 = shop->pifujiage2;
    // With a price of 0 the checks that a paint is paid for only once would prove nothing.
    ASSERT_GT(price1, 0);
    EXPECT_EQ(g.text("Canvas/Paint1/Price1"), std::to_string(price1));
    EXPECT_EQ(g.text("Canvas/Paint1/Status"), "Buy");

    g.click("Canvas/Paint1");
    // Buying takes the price, applies the paint (caizhi) and records the purchase (caizhi2) in a
    // single click.
    EXPECT_EQ(profile().get(ProfileKey::Money), 1000 - price1);
    EXPECT_EQ(profile().get(ProfileKey::caizhi), 1);
    EXPECT_EQ(profile().get(ProfileKey::caizhi2), 1);
    EXPECT_EQ(g.text("Canvas/Paint1/Status"), "Haved");
    EXPECT_EQ(turret_color(), shop->material1.color());

    g.click("Canvas/Paint3");
    // Paint 3 is free: caizhi moves to 3, while caizhi2 stays at 1 and keeps paint 1 marked as
    // bought.
    EXPECT_EQ(profile().get(ProfileKey::caizhi), 3);
    EXPECT_EQ(profile().get(ProfileKey::caizhi2), 1);
    EXPECT_EQ(turret_color(), shop->material3.color());

    // A new visit: paint 1 is still owned, so choosing it again costs nothing.
    g.load("zolvek_garage");
    EXPECT_EQ(g.text("Canvas/Paint1/Status"), "Haved");
    g.click("Canvas/Paint1");
    // Still only one price gone after the second choice of paint 1; charging again would leave
    // 1000 minus twice the price.
    EXPECT_EQ(profile().get(ProfileKey::Money), 1000 - price1);
    EXPECT_EQ(profile().get(ProfileKey::caizhi), 1);
    EXPECT_EQ(profile().get(ProfileKey::caizhi2), 1);
    EXPECT_EQ(g.text("Canvas/Tishi"), "");

    // Too little money for paint 2: the hint and nothing else.
    profile().set(ProfileKey::Money, price2 - 1);
    // The store was changed directly and not through the screen, so a frame passes before the
    // click.
    g.engine.tick(kDt);
    g.click("Canvas/Paint2");
    EXPECT_EQ(g.text("Canvas/Tishi"), "Lack of money");
    EXPECT_EQ(profile().get(ProfileKey::Money), price2 - 1);
    EXPECT_EQ(profile().get(ProfileKey::caizhi), 1);
    // Exactly the price buys it and clears the hint.
    profile().set(ProfileKey::Money, price2);
    g.engine.tick(kDt);
    g.click("Canvas/Paint2");
    // The limit is inclusive: a balance equal to the price is enough and ends at exactly 0.
    EXPECT_EQ(profile().get(ProfileKey::Money), 0);
    EXPECT_EQ(profile().get(ProfileKey::caizhi2), 2);
    EXPECT_EQ(g.text("Canvas/Tishi"), "");
}

TEST(Garage, TheStoredPaintIsOnThePlayersTankInEveryBattleScene) {
    int battles = 0;
    std::vector<std::string> names;
    {
        // Used only to list the scenes. The names are copied out because the content goes away
        // with this engine at the end of the block.
        Game g;
        for (const auto& scene : g.engine.content().scenes())
            names.push_back(scene.name);
    }
    for (const std::string& name : names) {
        // Two paints with a fresh engine for each, so a tank that merely has one of them as its
        // normal look cannot pass both rounds.
        for (int paint : {1, 3}) {
            Game g;
            profile().set(ProfileKey::caizhi, paint);
            g.load(name);
            g.engine.tick(kDt);
            // Leaves the paint loop, so a scene without a player is loaded once and not counted.
            if (!g.engine.find_object_of_type<TankPlayer>()) break; // not a battle
            // Counted in the first round only, so each battle scene adds one and not two.
            if (paint == 1) ++battles;
            SCOPED_TRACE(name + ", paint " + std::to_string(paint));
            const auto* applier = g.engine.find_object_of_type<caizhiCotroller>();
            ASSERT_TRUE(applier);
            const zk::Material& m = paint == 1 ? applier->material1 : applier->material3;
            for (const char* tag : {"paota", "cheti", "paoguan"}) {
                zk::GameObject* part = g.engine.find_with_tag(tag);
                ASSERT_TRUE(part) << tag;
                // Other tanks could carry the same tags, so the part is followed up to its root,
                // which has to be the player.
                EXPECT_TRUE(part->transform().root()->game_object().get_component<TankPlayer>())
                    << tag << " is on the player's tank";
                EXPECT_EQ(part->get_component<zk::MeshRenderer>()->material().color(), m.color())
                    << tag;
                // The texture is compared as well, since two paints could share a colour.
                EXPECT_EQ(part->get_component<zk::MeshRenderer>()->material().get_texture(
                              zk::Material::kMainTex),
                          m.get_texture(zk::Material::kMainTex))
                    << tag;
            }
        }
    }
    // Guards the loop itself: if no scene had a player, all the checks above would be skipped and
    // the test would pass empty.
    EXPECT_GE(battles, 3) << "Battlefield, TargetRange and the versus battle";
}

TEST(Garage, FirstVisitAppliedPaintAndOlderProfiles) {
    {
        SCOPED_TRACE("first visit: nothing owned, paint 3 is free");
        Game g;
        g.load("zolvek_garage");
        EXPECT_EQ(g.text("Canvas/Paint1/Status"), "Buy");
        EXPECT_EQ(g.text("Canvas/Paint2/Status"), "Buy");
        // Works with no money at all and records no purchase: caizhi2 stays 0.
        g.click("Canvas/Paint3");
        EXPECT_EQ(profile().get(ProfileKey::caizhi), 3);
        EXPECT_EQ(profile().get(ProfileKey::caizhi2), 0);
        EXPECT_EQ(profile().get(ProfileKey::Money), 0);
        // Clicking the paint already applied does nothing, not even the hint.
        g.click("Canvas/Paint3");
        EXPECT_EQ(g.text("Canvas/Tishi"), "");
    }
    {
        SCOPED_TRACE("a profile written before ownership was kept: paint 2 applied");
        Game g;
        // caizhiyongyou is absent and caizhi2 names paint 1, so only the applied paint, caizhi 2,
        // can show that paint 2 is owned.
        profile().set_all(
            {{ProfileKey::caizhi, 2}, {ProfileKey::caizhi2, 1}, {ProfileKey::Money, 40}});
        g.load("zolvek_garage");
        EXPECT_EQ(g.text("Canvas/Paint2/Status"), "Haved");
        g.click("Canvas/Paint3");
        // Paint 3 was applied in between, so ownership of paint 2 has to outlast the moment when
        // it is no longer the applied one.
        g.click("Canvas/Paint2"); // owned: applied again without money or a hint
        EXPECT_EQ(profile().get(ProfileKey::caizhi), 2);
        EXPECT_EQ(profile().get(ProfileKey::Money), 40);
        EXPECT_EQ(g.text("Canvas/Tishi"), "");
        EXPECT_EQ(profile().get(ProfileKey::caizhiyongyou), 0) << "nothing bought, nothing claimed";
    }
    {
        SCOPED_TRACE("a paint value no case matches stays as stored and paints nothing");
        Game g;
        profile().set(ProfileKey::caizhi, 7);
        g.load("zolvek_garage");
        // Read after the first frame in the garage; the 12 further ticks then show that nothing
        // paints the turret later.
        const zk::Color own =
            g.engine.find_with_tag("paota")->get_component<zk::MeshRenderer>()->material().color();
        g.run(0.1f);
        EXPECT_EQ(profile().get(ProfileKey::caizhi), 7);
        EXPECT_EQ(
            g.engine.find_with_tag("paota")->get_component<zk::MeshRenderer>()->material().color(),
            own);
    }
}

TEST(Lottery, EdgesOfMoneyAndTheMessageTimer) {
    // `saved` tells whether the draw wrote to the store at all, which a balance of 0 alone could
    // not show.
    struct Case {
        int money;
        int price;
        int money_after;
        bool saved;
        const char* last_line; // null: the draw's own result
    };
    // A draw asks for money above 0, not for the full price: 5 at a price of 10 goes through and
    // leaves -5. The hint appears when nothing is left afterwards, so 10 at 10 both saves the draw
    // and ends with the hint.
    const Case cases[] = {
        {0, 10, 0, false, "Lack of money"},
        {10, 10, 0, true, "Lack of money"},
        {5, 10, -5, true, "Lack of money"},
        {100, 10, 90, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "money " << c.money << " price " << c.price);
        Game g;
        // For 0 the key is left out altogether, so that has() can show that nothing was written.
        if (c.money) profile().set(ProfileKey::Money, c.money);
        g.load("zolvek_lottery");
        auto* lottery = g.engine.find_object_of_type<choujiang>();
        lottery->huafei = c.price;
        g.click("Canvas/Panel/DrawButton");
        EXPECT_EQ(profile().has(ProfileKey::Money), c.saved);
        EXPECT_EQ(profile().has(ProfileKey::jiangli), c.saved);
        EXPECT_EQ(profile().get(ProfileKey::Money), c.money_after);
        // The win is random, so store, label and mirror are compared with each other and not with
        // a fixed number.
        EXPECT_EQ(profile().get(ProfileKey::jiangli), choujiang::jiangli);
        EXPECT_EQ(g.text("Canvas/Panel/RewardsRow/Rewards"), std::to_string(choujiang::jiangli));
        const std::string line = g.text("Canvas/Panel/Message/Tishi");
        // With money left over the line gives the result of the draw, which may be either one.
        if (c.last_line)
            EXPECT_EQ(line, c.last_line);
        else
            EXPECT_TRUE(line == "Apply for failure" || line.rfind("Apply for success", 0) == 0)
                << line;
        EXPECT_TRUE(g.active("Canvas/Panel/Message"));
        // Just past the 3 s for which the message stays up.
        g.run(3.05f);
        EXPECT_FALSE(g.active("Canvas/Panel/Message"));
    }

    // Two clicks 2 s apart: both draws happen, the panel hides 3 s after the first.
    Game g;
    profile().set(ProfileKey::Money, 100);
    g.load("zolvek_lottery");
    g.click("Canvas/Panel/DrawButton");
    g.run(2.0f);
    g.click("Canvas/Panel/DrawButton");
    // Two draws at the scene's own price of 10.
    EXPECT_EQ(profile().get(ProfileKey::Money), 80);
    // About 2.9 s after the first click the panel is still up, and 0.2 s later it is gone. If the
    // second click restarted the timer, it would stay until about 5 s.
    g.run(0.9f);
    EXPECT_TRUE(g.active("Canvas/Panel/Message"));
    g.run(0.2f);
    EXPECT_FALSE(g.active("Canvas/Panel/Message"));
}

TEST(Lottery, ChargesTheMoneyInTheStoreNotAStaleMirror) {
    Game g;
    profile().set(ProfileKey::Money, 100);
    g.load("zolvek_lottery");
    // Another screen left the mirror at 0 (never loaded) or at an old value.
    for (int stale : {0, 5000}) {
        SCOPED_TRACE(testing::Message() << "mirror " << stale);
        // Read again on each pass, as the first draw has already taken the balance from 100 to 90.
        const int before = profile().get(ProfileKey::Money);
        // Each value would give a wrong draw away: with 0 it would be refused, and with 5000 the
        // store would end at 4990.
        zongMS::zongmoney = stale;
        g.click("Canvas/Panel/DrawButton");
        EXPECT_EQ(profile().get(ProfileKey::Money), before - 10);
    }
}

TEST(ProfileTotals, NegativeMoneyIsSettledAndShownWithItsSign) {
    Game g;
    profile().set(ProfileKey::Money, -40);
    TankGame::Money = 100;
    TankGame::PlayerScore = 3;
    // Settling depends on this counter: a new battle number means there is something to add, and
    // an unchanged one means it has been done. Here -40 + 100 gives 60.
    TankGame::BattlesStarted += 1; // a battle of its own
    g.load("zolvek_totals");
    EXPECT_EQ(profile().get(ProfileKey::Money), 60);
    EXPECT_EQ(g.text("Canvas/Panel/MoneyRow/MoneyValue"), "60");
    profile().set(ProfileKey::Money, -5);
    TankGame::BattlesStarted += 1;
    // The new battle brings nothing, so the stored -5 has to come through settlement and display
    // unchanged.
    TankGame::Money = 0;
    g.load("zolvek_totals");
    EXPECT_EQ(g.text("Canvas/Panel/MoneyRow/MoneyValue"), "-5");
    // Opened again before the next battle: nothing more is added.
    profile().set(ProfileKey::Money, -5);
    // The counter is not raised this time, so the 100 must be ignored; adding it would give 95.
    TankGame::Money = 100;
    g.load("zolvek_totals");
    EXPECT_EQ(profile().get(ProfileKey::Money), -5);
}

TEST(ProfileTotals, TheMainMenuSettlesTheBattleOnceAndLeadsToEveryProfileScreen) {
    Game g;
    TankGame::BattlesStarted += 1;
    TankGame::Money = 90;
    TankGame::PlayerScore = 12;
    Victory::shengli += 1;
    // The second visit finds the battle already settled; adding it again would show 180.
    for (int visit = 0; visit < 2; ++visit) {
        g.load("zolvek_menu");
        EXPECT_EQ(profile().get(ProfileKey::Money), 90);
        EXPECT_EQ(profile().get(ProfileKey::shengli), 1);
        EXPECT_EQ(profile().get(ProfileKey::Playerzhanji), 1);
        EXPECT_EQ(g.text("ProfileCanvas/Totals/Money"), "90");
    }
    // The settlement is shared between the screens: what the menu has added, the totals and the
    // archive must not add again.
    g.load("zolvek_totals");
    g.load("zolvek_archive");
    EXPECT_EQ(profile().get(ProfileKey::Money), 90);
    EXPECT_EQ(profile().get(ProfileKey::shengli), 1);

    const std::pair<const char*, const char*> links[] = {{"TotalsButton", "zolvek_totals"},
                                                         {"RecordsButton", "zolvek_archive"},
                                                         {"GarageButton", "zolvek_garage"},
                                                         {"LotteryButton", "zolvek_lottery"}};
    // The menu is loaded anew for each link because the click before it has left that scene.
    for (const auto& [button, scene] : links) {
        g.load("zolvek_menu");
        g.click(std::string("ProfileCanvas/") + button);
        EXPECT_EQ(g.engine.scene_name(), scene) << button;
    }
}

TEST(ProfileTotals, TheResultScreenSettlesAfterCountingSoQuittingThereLosesNothing) {
    struct Case {
        const char* scene;
        int victories, defeats;
    };
    // The first two names differ only in case and are separate scenes; both count a victory.
    for (const Case& c :
         {Case{"Gameover", 1, 0}, Case{"GameOver", 1, 0}, Case{"gameover_shibai", 0, 1}}) {
        SCOPED_TRACE(c.scene);
        Game g;
        const int before = profile().get(ProfileKey::Money);
        // Loading the battle starts it and zeroes its counters, so money and score are put in
        // afterwards.
        g.load("Battlefield");
        TankGame::Money = 70;
        TankGame::PlayerScore = 6; // an A on the result screens
        g.load(c.scene);
        // Checked before any other screen is opened, so the result screen itself must have done
        // the settling.
        EXPECT_EQ(profile().get(ProfileKey::Money), before + 70);
        EXPECT_EQ(profile().get(ProfileKey::shengli), c.victories);
        EXPECT_EQ(profile().get(ProfileKey::shibai), c.defeats);
        EXPECT_EQ(profile().get(ProfileKey::aScore), 1);
        // The menu after it adds nothing more.
        g.load("zolvek_menu");
        EXPECT_EQ(profile().get(ProfileKey::Money), before + 70);
        EXPECT_EQ(profile().get(ProfileKey::aScore), 1);
    }
}

TEST(Lottery, AWinIsSavedWithTheMoneyAndShownAtOnce) {
    Game g;
    profile().set(ProfileKey::Money, 10000);
    g.load("zolvek_lottery");
    auto* lottery = g.engine.find_object_of_type<choujiang>();
    // The upper bound is excluded, so the range 1 to 2 leaves 1 as the only outcome and makes a
    // random draw predictable.
    lottery->Min = 1;
    lottery->Max = 2; // every draw is a 1
    g.click("Canvas/Panel/DrawButton");
    // Mirror, store and label have to agree after a single click and one frame, with the price of
    // 10 taken in the same draw.
    EXPECT_EQ(choujiang::jiangli, 1);
    EXPECT_EQ(profile().get(ProfileKey::jiangli), 1);
    EXPECT_EQ(profile().get(ProfileKey::Money), 9990);
    EXPECT_EQ(g.text("Canvas/Panel/RewardsRow/Rewards"), "1");
}

// The battle modes as the shipped scenes play them: resupply and repair in every battle,
// the annihilation battle with its capture point, the defeat-countdown battle, the main
// menu that lists the battles, and the result screens with their counters and grade.

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/battle_demo.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_game.hpp"
#include "game/menus/mode_buttons.hpp"
#include "game/menus/scene_button.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/modes/buji_button.hpp"
#include "game/modes/danyaobuji.hpp"
#include "game/modes/fail.hpp"
#include "game/modes/jianmiezhan.hpp"
#include "game/modes/judianzhanling.hpp"
#include "game/modes/pingfen.hpp"
#include "game/modes/timeleft.hpp"
#include "game/modes/victory.hpp"
#include "game/modes/xiulixiang.hpp"
#include "game/online/ad_sdk.hpp"
#include "game/online/admob_manager.hpp"
#include "game/platform/device_report.hpp"
#include "game/weapons/damage_pack.hpp"
#include "game/weapons/shengming.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One frame at 60 Hz. Waits written as multiples of it, such as run(2 * kDt), tick exactly that
// many frames.
constexpr float kDt = 1.0f / 60;

/// One scene of the shipped content, with the scene loads it requests.
class Shipped {
  public:
    // The scene is loaded before on_event is set, so loads starts empty and holds just the scenes
    // requested afterwards. The handler captures this, so the object must stay where it was built;
    // its unique_ptr member already rules out copying.
    explicit Shipped(const std::string& scene, uint64_t seed = 1) {
        zk::set_console_log(false);
        // The singleton is process-wide and outlives an engine. It is reset here before the scene
        // is loaded and again in the destructor, so no test starts with the instance of another.
        LocalizationManager::ResetSingleton();
        engine = std::make_unique<zk::Engine>(
            zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", seed, true});
        // A load failure is kept rather than asserted, because GoogleTest's ASSERT macros cannot
        // be used in a constructor. A test checks error before it touches the scene's objects.
        error = engine->load_scene_now(scene);
        engine->on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Scene) loads.push_back(e.text);
        };
    }
    // The body runs before the members are destroyed, so both resets happen while the engine still
    // exists. bujiBool is static: without clearing it, a supply press could carry over into the
    // next test.
    ~Shipped() {
        bujiButton::bujiBool = false;
        LocalizationManager::ResetSingleton();
    }
    // Ticks whole frames, rounding a part frame up. The 1e-4 slack absorbs float error: for 2 *
    // kDt the loop runs at t = 0 and 0.0167 and stops at 0.0333, where an exact comparison might
    // add a third frame. Zero or less ticks nothing.
    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine->tick(kDt);
    }
    // Null means either that the path names no object or that the object lacks the component, so
    // assert the result before using it.
    template <class T> T* part(const std::string& path) const {
        zk::GameObject* go = engine->find(path);
        return go ? go->get_component<T>() : nullptr;
    }
    // A missing label yields a message with its path instead of a null dereference, so the failed
    // comparison says which object was not found.
    std::string text(const std::string& path) const {
        const auto* t = part<zk::Text>(path);
        return t ? t->text : "<no text at " + path + ">";
    }
    // False for a missing object as well as for a hidden one, and a hidden ancestor hides its
    // children. Where the difference matters, as with the capture point's emblem, use engine->find
    // instead.
    bool shown(const std::string& path) const {
        const zk::GameObject* go = engine->find(path);
        return go && go->active_in_hierarchy();
    }
    zk::UiSystem& ui() { return engine->subsystem<zk::UiSystem>(); }
    // Finds the tank by its object name, so it serves just the scenes that call it PlayerTank. The
    // test over every battle goes through the TankPlayer marker instead.
    Tank* tank() const { return part<Tank>("PlayerTank"); }
    /// Puts the player's tank at rest on a spot of the map.
    void place_tank(const zk::Vec3& p) {
        // The velocity is cleared along with the move; otherwise the speed the tank had before
        // would carry it off the spot in the next frames.
        tank()->transform().set_position(p);
        if (auto* body = tank()->get_component<zk::Rigidbody>()) body->velocity = zk::Vec3{0};
    }

    std::unique_ptr<zk::Engine> engine;
    std::optional<zk::ContentError> error;
    // Names of the scenes loaded after the opening one, in order.
    std::vector<std::string> loads;
};

// The battles the menu test expects in the mode panel, before it adds two of the map battles. All
// five must also stand in kEveryBattle.
const char* const kBattles[] = {"Battlefield", "TargetRange", "zolvek_duikang", "Annihilation",
                                "Assault"};

/// Every battle of the scene table (the scenes with the player's tank in them); the
/// first test below keeps the list whole.
const char* const kEveryBattle[] = {"Battlefield", "TargetRange", "zolvek_duikang", "Annihilation",
                                    "Assault",     "zolvek",      "AF_shamo",       "buyudao",
                                    "Demo5",       "shamo",       "Demo1",          "AF_OldTown",
                                    "AF_FPS",      "Classic",     "Invasion"};

// Loads each scene of the content and collects those holding a TankPlayer. Comparing sets catches
// both directions: a new battle left out of the list, and a listed name that is no longer a
// battle.
TEST(EveryBattleList, NamesEachSceneWithThePlayersTank) {
    zk::set_console_log(false);
    std::vector<std::string> names;
    {
        // This engine serves just to read the scene table. The names are copied out because the
        // content goes away with the engine at the end of the block, before the scenes are opened
        // one by one.
        zk::Engine e(zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
        for (const auto& scene : e.content().scenes()) names.push_back(scene.name);
    }
    std::set<std::string> battles;
    for (const std::string& name : names) {
        Shipped s(name);
        // A scene that fails to load is passed over here, so a listed battle with broken content
        // appears as a name missing from the set.
        if (!s.error && s.engine->find_object_of_type<TankPlayer>()) battles.insert(name);
    }
    EXPECT_EQ(battles, std::set<std::string>(std::begin(kEveryBattle), std::end(kEveryBattle)));
}

class EveryBattle : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryBattle, HasAmmunitionAndRepairKitPointsAndARepairBoxWiredToThePlayersTank) {
    Shipped s(GetParam());
    ASSERT_FALSE(s.error) << s.error->text();
    s.run(2 * kDt);
    Tank* tank = nullptr;
    // The marker sits on the same object as the Tank, which finds the tank whatever the scene
    // names it.
    if (const TankPlayer* marker = s.engine->find_object_of_type<TankPlayer>())
        tank = marker->get_component<Tank>();
    ASSERT_NE(tank, nullptr);
    auto* gun = tank->game_object().get_component_in_children<WeaponLauncher>();
    auto* box = tank->get_component<xiulixiang>();
    ASSERT_TRUE(gun && box);

    const auto ammo = s.engine->find_objects_of_type<danyaobuji>();
    const auto kits = s.engine->find_objects_of_type<xiulibuji>();
    ASSERT_FALSE(ammo.empty());
    ASSERT_FALSE(kits.empty());
    for (const danyaobuji* p : ammo) {
        SCOPED_TRACE(p->game_object().name);
        // The wiring checks compare addresses, not values: each point must refer to this very
        // tank, gun and label, since a reference to another object of the same type would resupply
        // the wrong one.
        EXPECT_EQ(p->player.get(), &tank->transform());
        EXPECT_EQ(p->WeaponLauncher.get(), gun);
        EXPECT_EQ(p->danyao.get(), s.part<zk::Text>("Canvas/UI/Ammo/Reserve"));
        EXPECT_TRUE(p->tupian && p->bujiwenzi && p->target);
        // A purchase sets the reserve to danyaoshu2 instead of adding to it, so a smaller value
        // would take shells from a gun still at its starting load.
        EXPECT_GE(p->danyaoshu2, gun->danyaoshu) << "a full load";
    }
    for (const xiulibuji* p : kits) {
        SCOPED_TRACE(p->game_object().name);
        EXPECT_EQ(p->player.get(), &tank->transform());
        EXPECT_EQ(p->xiulixiang.get(), box);
        EXPECT_EQ(p->danyao.get(), box->geshuText.get());
        EXPECT_TRUE(p->tupian && p->bujiwenzi && p->target);
    }
    EXPECT_TRUE(box->Fix && box->geshuText && box->timetext && box->Fixtext &&
                box->FixfilledImage && box->timerText && box->filledImage && box->xiuli &&
                box->xiuliyinxiao && box->xiufuyuyin);
    EXPECT_EQ(box->tank.get(), tank->get_component<zk::Rigidbody>());
    // A completion window that frames can land in, inside the cycle.
    EXPECT_LT(box->fixtime, box->time2);
    // With the check above this gives fixtime < time2 <= cdTime. The repair test waits cdTime -
    // fixtime, which has to be positive for run to tick at all.
    EXPECT_GE(box->cdTime, box->time2);
    // The repair restores the battle's full hit points, the ones the defeat bar counts.
    EXPECT_EQ(box->xiuliHP, tank->curHP);
    const auto* defeat = s.engine->find_object_of_type<shengming>();
    ASSERT_NE(defeat, nullptr);
    EXPECT_EQ(static_cast<float>(box->xiuliHP), defeat->shengmingzhi);
    EXPECT_LT(box->shousunHP, box->xiuliHP);
    // A battle starts with at least one kit, or the repair button would have nothing to spend.
    EXPECT_GE(box->geshu, 1);
    EXPECT_NE(s.part<bujiButton>("Canvas/UI/SupplyButton"), nullptr);
}

// The scene name becomes part of the test's name. GoogleTest accepts just letters, digits and
// underscores there and requires the names to be unique, so a scene called with a space or hyphen
// would need converting.
INSTANTIATE_TEST_SUITE_P(Scenes, EveryBattle, ::testing::ValuesIn(kEveryBattle),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });


// Covers one purchase from press to delivery: the price is taken once while the button is held,
// and the shells arrive later, with the prompt back at its offer.
TEST(ModeBattles, HoldingTheHudsSupplyButtonAtAnAmmunitionPointBuysOneFullLoad) {
    Shipped s("Battlefield");
    ASSERT_FALSE(s.error) << s.error->text();
    s.run(0.2f);
    auto* point = s.part<danyaobuji>("AmmoPoint");
    auto* gun = s.part<WeaponLauncher>("PlayerTank/Turret/MainGun/Barrel/Muzzle");
    ASSERT_TRUE(point && gun);
    s.place_tank(point->transform().position() + zk::Vec3{0, 0.9f, -4});
    // Starts well below the full load, so that filling up to it can be told from adding to it.
    gun->danyaoshu = 5;
    TankGame::Money = 1200;
    s.run(0.2f);
    EXPECT_EQ(s.text("AmmoPoint/Prompt/Text"), "按补给按钮,将花费金钱500");
    EXPECT_TRUE(s.shown("AmmoPoint/Prompt/Picture"));
    ASSERT_EQ(s.ui().script_press("Canvas/UI/SupplyButton"), "");
    s.run(1.5f); // held for many frames
    // 1200 - 500 = 700 after about 90 frames of holding: one charge for the press, not one per
    // frame.
    EXPECT_EQ(TankGame::Money, 700);
    EXPECT_EQ(s.text("Canvas/UI/Status/Money"), "700");
    EXPECT_EQ(s.text("AmmoPoint/Prompt/Text"), "补给中");
    ASSERT_EQ(s.ui().script_release("Canvas/UI/SupplyButton"), "");
    s.run(2);
    // The load is 40 here, as the label shows. Adding it to the 5 shells left would have given 45.
    EXPECT_EQ(gun->danyaoshu, point->danyaoshu2);
    EXPECT_EQ(s.text("Canvas/UI/Ammo/Reserve"), "40");
    // The tank still stands at the point, yet nothing more is charged once the first load is
    // delivered.
    EXPECT_EQ(TankGame::Money, 700);
    EXPECT_EQ(s.text("AmmoPoint/Prompt/Text"), "按补给按钮,将花费金钱500");
}

// Follows one repair along the box's own times, read from the component so that the test holds
// when the scene's values are retuned.
TEST(ModeBattles, TheRepairButtonRestoresTheTankThroughItsCycle) {
    Shipped s("TargetRange");
    ASSERT_FALSE(s.error) << s.error->text();
    s.run(0.2f);
    Tank* tank = s.tank();
    auto* box = tank->get_component<xiulixiang>();
    tank->HP = 400;
    s.run(kDt);
    ASSERT_EQ(s.ui().script_click("Canvas/UI/Repair/FixButton"), "");
    s.run(2 * kDt);
    ASSERT_TRUE(box->isStartTimer);
    // The kit is spent when the repair starts, well before the hit points return.
    EXPECT_EQ(s.text("Canvas/UI/Repair/Kits"), "0");
    EXPECT_EQ(s.text("Canvas/UI/Repair/Status"), "In the repair");
    EXPECT_TRUE(s.shown("PlayerTank/RepairEffect"));
    // Together with the two frames since the click this ends about 0.13 s past fixtime, after the
    // repair completes and before the cooldown is over.
    s.run(box->fixtime + 0.1f);
    EXPECT_EQ(tank->HP, 1000);
    EXPECT_EQ(s.text("Canvas/UI/Repair/Status"), "Repaired");
    EXPECT_FALSE(s.shown("PlayerTank/RepairEffect"));
    EXPECT_GT(s.part<zk::Image>("Canvas/UI/Repair/FixButton/Cooldown")->drawn_fill(), 0)
        << "cooling down";
    // The fixtime waited above cancels out: 0.03 + fixtime + 0.1 + cdTime - fixtime comes to about
    // 0.13 s past cdTime, counted from the click.
    s.run(box->cdTime - box->fixtime);
    EXPECT_EQ(s.text("Canvas/UI/Repair/Status"), "修理箱");
    EXPECT_EQ(s.text("Canvas/UI/Repair/Time"), "X");
}

// Shows that the capture, once begun, runs on its own clock: the tank leaves before holdTime and
// the point is still taken. The ring follows the tank's presence, while the signpost stays once
// revealed.
TEST(ModeBattles, TheAnnihilationBattlesCapturePointRevealsItsSuppliesAfterTheTankLeftIt) {
    Shipped s("Annihilation");
    ASSERT_FALSE(s.error) << s.error->text();
    s.run(0.5f);
    EXPECT_TRUE(s.shown("Canvas/Mission/Start")) << "the battle's mission shows at the start";
    EXPECT_FALSE(s.shown("Signpost/Sign"));
    auto* capture = s.part<judianzhanling>("CapturePoint");
    ASSERT_NE(capture, nullptr);
    EXPECT_FALSE(s.shown("CapturePoint/Supplies/CapturedAmmoPoint"));
    EXPECT_TRUE(s.shown("Canvas/Capture/Enemy"));
    // Kept so that the tank can later be sent back to a place known to lie outside the point.
    const zk::Vec3 start = s.tank()->transform().position();
    s.place_tank(capture->transform().position() + zk::Vec3{3, 1.0f, 0});
    s.run(0.5f);
    EXPECT_EQ(s.text("Canvas/Capture/Status"), "In the occupation");
    EXPECT_TRUE(s.shown("CapturePoint/Beacon")) << "the point lights up on arrival";
    EXPECT_TRUE(s.shown("Canvas/Capture/Icon"));
    EXPECT_TRUE(s.shown("CapturePoint/Ring"));
    EXPECT_TRUE(s.shown("Canvas/Mission/Point"));
    EXPECT_TRUE(s.shown("Signpost/Sign")) << "revealed near the point and kept";
    s.run(3.0f);
    s.place_tank(start); // leaves half-way through the capture
    s.run(0.5f);
    EXPECT_FALSE(s.shown("CapturePoint/Ring"));
    EXPECT_TRUE(s.shown("Signpost/Sign"));
    // Looked up with find because the emblem is removed at the capture, not just hidden; shown
    // could not tell the two apart.
    EXPECT_NE(s.engine->find("CapturePoint/Emblem"), nullptr);
    // Four seconds have passed since the arrival (0.5 + 3.0 + 0.5), so waiting holdTime - 3.9 ends
    // 0.1 s after holdTime.
    s.run(capture->holdTime - 3.9f);
    EXPECT_EQ(s.engine->find("CapturePoint/Emblem"), nullptr);
    EXPECT_EQ(s.text("Canvas/Capture/Status"), "Successful occupation");
    EXPECT_TRUE(s.shown("Canvas/Capture/Held"));
    EXPECT_FALSE(s.shown("Canvas/Capture/Enemy"));
    EXPECT_TRUE(s.shown("CapturePoint/Supplies/CapturedAmmoPoint"));
    EXPECT_TRUE(s.shown("CapturePoint/Supplies/CapturedRepairPoint"));
    // Keeps the same 0.1 s margin, now past textTime, when the status line is emptied.
    s.run(capture->textTime - capture->holdTime);
    EXPECT_EQ(s.text("Canvas/Capture/Status"), "");
}

TEST(ModeBattles, TheAnnihilationTargetIsMetByTheSecondKillAndTheVictoryScreenAsksForAnAdvert) {
    // The advert settings are static and are set before the scene is built. The 0.2 s delay lets
    // the advert load within the half second run below.
    adsdk::Settings::LoadDelay = 0.2f;
    adsdk::Settings::Provider = "test"; // the local test adverts
    Shipped s("Annihilation");
    ASSERT_FALSE(s.error) << s.error->text();
    // Lowers the target from the scene's own value, so that two kills decide the battle.
    s.part<jianmiezhan>("GameManager")->rentoushu = 2;
    s.run(0.5f);
    ASSERT_TRUE(AdmobManager::ad && AdmobManager::ad->IsLoaded());
    zk::GameObject& player = s.tank()->game_object();
    // Both counters are static and keep their totals from earlier tests, so the checks compare the
    // increase.
    const int victories = Victory::shengli, adverts = adsdk::Settings::Shown;
    for (const char* red : {"Red1", "Red2"}) {
        zk::GameObject* target = s.engine->find(red);
        ASSERT_NE(target, nullptr) << red;
        zk::send_message(*target, "ApplyDamage", DamagePack{100000, 0, &player});
        s.run(0.2f);
        // One kill of two fills the bar to 1 / 2 = 0.5 and must not end the battle yet.
        if (std::string(red) == "Red1") {
            EXPECT_EQ(TankGame::PlayerScore, 1);
            EXPECT_FLOAT_EQ(s.part<zk::Image>("Canvas/Annihilation/Bar/Fill")->fill_amount, 0.5f);
            EXPECT_TRUE(s.loads.empty());
        }
    }
    // The 0.2 s after the second kill is enough for the result scene to load and start, so the
    // labels below are read from that scene.
    ASSERT_FALSE(s.loads.empty());
    EXPECT_EQ(s.loads[0], "GameOver");
    EXPECT_EQ(Victory::shengli, victories + 1);
    EXPECT_EQ(adsdk::Settings::Shown, adverts + 1) << "the interstitial shown as the screen starts";
    EXPECT_EQ(s.text("Canvas/Panel/ScoreRow/ScoreValue"), "2");
    EXPECT_EQ(s.text("Canvas/Panel/MoneyRow/MoneyValue"), "600");
    EXPECT_TRUE(s.shown("Canvas/Panel/Grade/C"));
    // The showing advert is closed before its owner is dropped, and the static settings are put
    // back for the tests that follow.
    adsdk::close_showing();
    AdmobManager::ad.reset();
    adsdk::Settings::LoadDelay = 1.0f;
    adsdk::Settings::Provider = "none";
}

TEST(ModeBattles, TheAssaultIsLostWhenItsCountdownRunsOut) {
    Shipped s("Assault");
    ASSERT_FALSE(s.error) << s.error->text();
    auto* count = s.part<timeleft>("GameManager");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->textField.get(), s.engine->find("Canvas/Countdown/Value"));
    // Shortens the countdown before the first frame. The checks fall at 0.5, 3.5 and 4.5 s,
    // between the whole-second steps, where a frame more or less changes nothing.
    count->timeLeft = 3;
    const int defeats = Fail::ShiBai;
    s.run(0.5f);
    EXPECT_EQ(s.text("Canvas/Countdown/Value"), "3");
    s.run(3.0f);
    EXPECT_EQ(s.text("Canvas/Countdown/Value"), "0");
    // At 3.5 s the display already reads 0 but the defeat is not loaded; that happens in the
    // following second.
    EXPECT_TRUE(s.loads.empty());
    s.run(1.0f);
    ASSERT_EQ(s.loads.size(), 1u);
    EXPECT_EQ(s.loads[0], "gameover_shibai");
    EXPECT_EQ(Fail::ShiBai, defeats + 1);
}

TEST(ModeBattles, TheNewBattlesPlayedHeadlessEndInAResultScene) {
    for (const char* battle : {"Annihilation", "Assault"}) {
        SCOPED_TRACE(battle);
        Shipped s(battle);
        ASSERT_FALSE(s.error) << s.error->text();
        BattleDemoOptions o;
        o.frame_time = 1.0f / 30;
        // An upper limit for the whole demo. A battle that reaches it undecided has no result
        // scene and fails the check below.
        o.seconds = 660;
        const BattleDemoResult r = run_battle_demo(*s.engine, o, nullptr);
        EXPECT_TRUE(r.autopilot);
        const std::set<std::string> results{"Gameover", "GameOver", "gameover_shibai"};
        EXPECT_TRUE(results.count(r.result_scene))
            << "ended in '" << r.result_scene << "' after " << r.time << " s";
        if (std::string(battle) == "Assault") {
            EXPECT_LE(r.time, 242) << "the countdown ends it at the latest";
        }
    }
}

// Works in two passes. The first reads the mode panel's buttons into a map; the second opens a
// fresh menu for each entry, because a click leaves the menu, and goes on into the battle, its
// pause and back.
TEST(ModeBattles, TheMainMenuListsEveryBattleAndThePauseMenuReachesIt) {
    // Battle -> the mode panel's button and the loading screen before it (none for the
    // battles opened straight away).
    std::map<std::string, std::pair<std::string, std::string>> listed;
    {
        Shipped menu("zolvek_menu");
        ASSERT_FALSE(menu.error) << menu.error->text();
        menu.run(kDt);
        // The battle list is the mode panel: the battle-entry button opens it on a capable device.
        MobileCtrl::MobilePeizhi = true;
        ASSERT_EQ(menu.ui().script_click("Canvas/Battles"), "");
        menu.run(kDt);
        // The mode panel's buttons; the menu's other scene buttons lead to the profile screens.
        const auto in_panel = [](const zk::Button* btn) {
            const zk::Transform* panel = btn ? btn->transform().parent() : nullptr;
            return panel && panel->game_object().name == "Mode";
        };
        for (const SceneButton* b : menu.engine->find_objects_of_type<SceneButton>())
            if (in_panel(b->btn.get())) listed[b->scene] = {b->game_object().path(), ""};
        // Buttons whose battle is not in the scene table are left out. The map is keyed by battle,
        // so several buttons for one battle count as a single entry.
        for (const ModeButton* b : menu.engine->find_objects_of_type<ModeButton>())
            if (in_panel(b->btn.get()) && menu.engine->content().find_scene(b->BattleScene()))
                listed[b->BattleScene()] = {b->game_object().path(), b->LoadingScene()};
    }
    std::set<std::string> names;
    for (const auto& [battle, button] : listed) names.insert(battle);
    // Besides these, the mode panel's story and second versus battles (map battles).
    std::set<std::string> battles(std::begin(kBattles), std::end(kBattles));
    battles.insert({"zolvek", "AF_shamo"});
    // Exactly seven battles: the five of kBattles and the two added above. An extra button fails
    // this as much as a missing one.
    EXPECT_EQ(names, battles);
    for (const auto& [battle, entry] : listed) {
        SCOPED_TRACE(battle);
        const auto& [button, loading] = entry;
        Shipped menu("zolvek_menu");
        menu.run(kDt);
        ASSERT_EQ(menu.ui().script_click("Canvas/Battles"), "");
        menu.run(kDt);
        // The path was read from another engine's menu, and it holds here because both are built
        // from the same scene.
        ASSERT_EQ(menu.ui().script_click(button), "");
        menu.run(2 * kDt);
        std::vector<std::string> want{battle};
        // A battle with a loading screen gives two loads, the screen and then the battle, and
        // needs the 3.1 s for the screen to pass.
        if (!loading.empty()) {
            want = {loading, battle};
            menu.run(3.1f);
        }
        ASSERT_EQ(menu.loads, want);
        // In the battle: pause, then the game menu's menu button.
        ASSERT_EQ(menu.ui().script_click("Canvas/UI/PauseButton"), "");
        menu.run(2 * kDt);
        ASSERT_EQ(menu.ui().script_click("Canvas/GameMenu/MenuButton"), "");
        menu.run(2 * kDt);
        want.push_back("zolvek_menu");
        EXPECT_EQ(menu.loads, want);
        // The pause works through the engine's time scale, which belongs to the engine and not to
        // the scene, so a menu reached from a paused battle would stand still if it were not
        // restored.
        EXPECT_EQ(menu.engine->time.time_scale, 1.0f) << "the menu undoes the pause";
    }
    Shipped menu("zolvek_menu");
    menu.run(kDt);
    ASSERT_EQ(menu.ui().script_click("Canvas/QuitButton"), "");
    menu.run(kDt);
    EXPECT_TRUE(menu.engine->quit_requested());
}

TEST(ModeBattles, ResultScreensCountEachShowingGradeTheScoreAndLeadBackOrToTheMenu) {
    struct Case {
        const char* scene;
        int score;
        const char* grade; // the one badge shown; empty: none
        // By how much each static counter must rise in this one showing.
        int victories, defeats;
    };
    const Case cases[] = {
        {"Gameover", 10, "SSS", 1, 0},     {"GameOver", 6, "A", 1, 0},
        {"Gameover", 0, "D", 1, 0},        {"gameover_shibai", -1, "", 0, 1},
        {"gameover_shibai", 3, "B", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << " " << c.score);
        // The screen reads both statics when it starts, so they are set before the scene is
        // loaded.
        TankGame::PlayerScore = c.score;
        TankGame::BattleScene = "Assault";
        const int victories = Victory::shengli, defeats = Fail::ShiBai;
        Shipped s(c.scene);
        ASSERT_FALSE(s.error) << s.error->text();
        s.run(kDt);
        EXPECT_EQ(Victory::shengli - victories, c.victories);
        EXPECT_EQ(Fail::ShiBai - defeats, c.defeats);
        // Checks all six badges, so a second one showing fails too. An empty grade equals none of
        // the names, and then each badge must be hidden.
        for (const char* g : {"SSS", "S", "A", "B", "C", "D"})
            EXPECT_EQ(s.shown(std::string("Canvas/Panel/Grade/") + g), g == std::string(c.grade))
                << g;
        ASSERT_EQ(s.ui().script_click("Canvas/Panel/MenuButton"), "");
        s.run(2 * kDt);
        EXPECT_EQ(s.loads, std::vector<std::string>{"zolvek_menu"});
    }
    // BattleScene still holds the name set by the last case, and the return button loads it.
    Shipped s("Gameover");
    s.run(kDt);
    ASSERT_EQ(s.ui().script_click("Canvas/Panel/ReturnButton"), "");
    s.run(2 * kDt);
    EXPECT_EQ(s.loads, std::vector<std::string>{"Assault"}) << "back into the battle just played";
    // Static values again, cleared so that later tests do not start from this score and battle.
    TankGame::PlayerScore = 0;
    TankGame::BattleScene.clear();
}

} // namespace

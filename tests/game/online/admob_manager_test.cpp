/*
 * Drives AdmobManager through an engine and a test advert SDK whose behaviour is steered by the
 * global adsdk::Settings. The fixture writes a one-object scene to a temporary folder, loads it,
 * and lets its tests advance time by ticking, because a load finishes only after LoadDelay has
 * passed. Results are read from the SDK's state, from log lines captured through on_event, and
 * from the UI's draw list. The manager's instance and advert, like the SDK settings, are static
 * and shared between tests, so teardown clears the advert and sets the provider back to "none",
 * which the last test relies on.
 */
#include "engine/core/engine.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/online/ad_sdk.hpp"
#include "game/online/admob_manager.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr float kDt = 1.0f / 60;

class Advertising : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        zk::Screen::set_size(1280, 720);
        adsdk::Settings::LoadDelay = 0.5f;
        adsdk::Settings::FailLoads = false;
        adsdk::Settings::Provider = "test";
        content.write("scenes/scenes.json",
                      R"({"scenes": [{"name": "Menu", "file": "menu.json"}]})");
        content.write(
            "scenes/menu.json",
            R"({"objects": [{"name": "Ads", "components": [{"type": "AdmobManager"}]}]})");
        engine = std::make_unique<zk::Engine>(zk::EngineConfig{content.dir()});
        // Hooked up before the scene loads, so lines logged while the manager wakes are captured
        // too.
        engine->on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Log) logs.push_back(e.text);
        };
        ASSERT_FALSE(engine->load_scene_now("Menu"));
        // The static instance is filled in by loading the scene; the test keeps a plain pointer
        // that is good only while the scene's object lives.
        manager = AdmobManager::instance.get();
        ASSERT_NE(manager, nullptr);
    }
    // An open advert is closed while the engine still exists, because closing runs handlers that
    // log through the manager. The advert is static and would otherwise carry its state into the
    // next test.
    void TearDown() override {
        adsdk::close_showing();
        AdmobManager::ad.reset();
        engine.reset();
        adsdk::Settings::FailLoads = false;
        adsdk::Settings::Provider = "none";
    }
    // Steps by fixed 1/60 s ticks, not real time: run(0.6f) is about 36 ticks, just past the 0.5 s
    // load delay.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += kDt)
            engine->tick(kDt);
    }
    // Counts whole-line matches, so the expected text must be the complete log line.
    int count(const std::string& line) const {
        return static_cast<int>(std::count(logs.begin(), logs.end(), line));
    }
    std::vector<zk::DrawCall> gui() {
        return engine->subsystem<zk::UiSystem>().gui_draw_list().calls;
    }

    zk::test::TempContent content;
    // Reset in TearDown instead of being left to the destructor: members go in reverse order, so
    // logs would be destroyed before the engine whose callback appends to it.
    std::unique_ptr<zk::Engine> engine;
    AdmobManager* manager = nullptr;
    std::vector<std::string> logs;
};

TEST_F(Advertising, WakeUpSetsTheUnitsAndStartsTheLoads) {
    EXPECT_EQ(manager->interstitialID, manager->InterstitialAdUnit);
    EXPECT_EQ(manager->bannerID, manager->BannerAdUnit);
    ASSERT_TRUE(AdmobManager::ad);
    EXPECT_EQ(AdmobManager::ad->state(), adsdk::LoadState::Loading);
    EXPECT_FALSE(manager->bannerView->IsLoaded());
    run(0.6f);
    EXPECT_TRUE(AdmobManager::ad->IsLoaded());
    EXPECT_TRUE(manager->bannerView->IsLoaded());
}

TEST_F(Advertising, TheInterstitialShowsOnceAsAClosableOverlay) {
    manager->RequestInterstitial();
    EXPECT_EQ(count("AdmobManager: interstitial not loaded, no advert"), 1) << "never waited for";
    run(0.6f);
    // Shown keeps counting across tests, so the check compares against this starting value and not
    // against zero.
    const int shown = adsdk::Settings::Shown;
    manager->RequestInterstitial();
    // The second request arrives while the first advert is still open and must not count or log
    // another showing.
    manager->RequestInterstitial();
    EXPECT_EQ(adsdk::Settings::Shown, shown + 1);
    EXPECT_EQ(count("AdmobManager: interstitial shown"), 1);
    engine->tick(kDt);
    EXPECT_TRUE(engine->subsystem<zk::UiSystem>().gui_label_drawn("Close ad"));
    engine->subsystem<zk::UiSystem>().script_gui_click("Close ad");
    engine->tick(kDt);
    engine->tick(kDt);
    EXPECT_EQ(adsdk::showing(), nullptr);
    EXPECT_FALSE(engine->subsystem<zk::UiSystem>().gui_label_drawn("Close ad"));
}

TEST_F(Advertising, ASecondManagerIsDestroyedButRenewsTheInterstitial) {
    run(0.6f);
    // Showing and closing uses the advert up, so a loaded one at the end can only come from a
    // later load.
    manager->RequestInterstitial();
    adsdk::close_showing();
    EXPECT_FALSE(AdmobManager::ad->IsLoaded());
    auto& again = engine->create_object("Ads again");
    // The Ref turns empty once the object is destroyed, whereas the plain references again and
    // second must not be used after the tick below.
    zk::Ref<zk::GameObject> copy(&again);
    auto& second = again.add_component<AdmobManager>();
    EXPECT_FALSE(second.bannerView) << "no banner for the copy being destroyed";
    engine->tick(kDt);
    EXPECT_FALSE(copy);
    EXPECT_EQ(AdmobManager::instance.get(), manager);
    run(0.6f);
    EXPECT_TRUE(AdmobManager::ad->IsLoaded()) << "one more advert after the scene came back";
}

TEST_F(Advertising, AHiddenBannerStaysHiddenUntilShownAgain) {
    run(0.6f);
    // A prefix match on the text plus the geometry: on the 1280x720 screen, y 670 leaves a strip
    // 50 high at the bottom edge.
    auto banner_drawn = [&] {
        const auto calls = gui();
        return std::any_of(calls.begin(), calls.end(), [](const zk::DrawCall& c) {
            return c.kind == zk::DrawKind::Text && c.text.rfind("Test ad (banner)", 0) == 0 &&
                   c.rect.y == 670 && c.rect.width == 1280;
        });
    };
    EXPECT_TRUE(banner_drawn()) << "full width along the bottom";
    manager->closeBanner();
    // Twice the load delay, so neither a later frame nor a finished load may bring the banner
    // back.
    run(1);
    EXPECT_FALSE(banner_drawn());
    manager->showBanner();
    engine->tick(kDt);
    EXPECT_TRUE(banner_drawn());
}

TEST_F(Advertising, FailedLoadsAreNotRetried) {
    adsdk::Settings::FailLoads = true;
    // Starts fresh loads with failure switched on, replacing the ones begun when the scene loaded.
    manager->initAdmob();
    run(1);
    EXPECT_EQ(AdmobManager::ad->state(), adsdk::LoadState::Failed);
    adsdk::Settings::FailLoads = false;
    // Loads could succeed again now, and a second is long enough for a retry to finish, so an
    // empty showing() proves that none was made.
    run(1);
    manager->RequestInterstitial();
    EXPECT_EQ(adsdk::showing(), nullptr);
}

TEST_F(Advertising, RewardedVideoLogsItsEventsAndReloadsAfterClosing) {
    manager->RequestRewardVideo();
    run(0.6f);
    EXPECT_EQ(count("AdmobManager: HandleRewardBasedVideoLoaded event received"), 1);
    manager->ShowRewardVideo();
    EXPECT_EQ(count("AdmobManager: HandleRewardBasedVideoOpened event received"), 1);
    EXPECT_EQ(count("AdmobManager: HandleRewardBasedVideoStarted event received"), 1);
    // Closing the advert raises both the reward and the closed event, and the handler then starts
    // the next load before control returns here.
    adsdk::close_showing();
    EXPECT_EQ(count("AdmobManager: HandleRewardBasedVideoRewarded event received for 10 coins"), 1);
    EXPECT_EQ(count("AdmobManager: HandleRewardBasedVideoClosed event received"), 1);
    EXPECT_EQ(adsdk::RewardBasedVideoAd::Instance().state(), adsdk::LoadState::Loading)
        << "closing loads the next";
    adsdk::Settings::FailLoads = true;
    // Closing had already begun a load, yet the failure message is expected exactly once.
    manager->RequestRewardVideo();
    run(0.6f);
    EXPECT_EQ(count("AdmobManager: HandleRewardBasedVideoFailedToLoad event received with message: "
                    "No fill"),
              1);
    manager->ShowRewardVideo();
    EXPECT_EQ(adsdk::showing(), nullptr);
}

} // namespace

TEST(AdvertisingProvider, WithoutAProviderRequestsAreLoggedAndNothingIsEverDrawn) {
    zk::set_console_log(false);
    zk::test::TempContent content;
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "Menu", "file": "menu.json"}]})");
    content.write("scenes/menu.json",
                  R"({"objects": [{"name": "Ads", "components": [{"type": "AdmobManager"}]}]})");
    // Holds after the fixture tests only because their TearDown restores this value.
    ASSERT_EQ(adsdk::Settings::Provider, "none") << "the desktop default";
    adsdk::Settings::LoadDelay = 0.5f;
    // Declared outside the inner block so that it outlives the engine whose callback writes to it.
    std::vector<std::string> logs;
    {
        zk::Engine engine(zk::EngineConfig{content.dir()});
        engine.on_event = [&](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Log) logs.push_back(e.text);
        };
        ASSERT_FALSE(engine.load_scene_now("Menu"));
        AdmobManager* manager = AdmobManager::instance.get();
        ASSERT_NE(manager, nullptr);
        manager->showBanner();
        const int shown = adsdk::Settings::Shown;
        // 240 ticks are 4 s, eight times the load delay, so a load that was going to finish would
        // have done so.
        for (int i = 0; i < 240; ++i)
            engine.tick(kDt);
        manager->RequestInterstitial();
        EXPECT_FALSE(adsdk::any_banner_visible());
        EXPECT_EQ(adsdk::showing(), nullptr);
        EXPECT_EQ(adsdk::Settings::Shown, shown);
        EXPECT_EQ(adsdk::Settings::Shown, shown);
        const auto has = [&](const std::string& part) {
            return std::any_of(logs.begin(), logs.end(), [&](const std::string& l) {
                return l.find(part) != std::string::npos;
            });
        };
        EXPECT_TRUE(has("no advertising provider, so no fill")) << "each request is logged";
        EXPECT_TRUE(has("AdmobManager: interstitial not loaded, no advert"));
        // Nothing of the advert overlay in the drawing pass.
        const zk::UiSystem* ui = engine.find_subsystem<zk::UiSystem>();
        // No UI subsystem at all also counts as nothing drawn.
        if (ui) {
            for (const auto& call : ui->gui_draw_list().calls)
                EXPECT_EQ(call.text.find("Test ad"), std::string::npos) << call.text;
        }
    }
    AdmobManager::ad.reset();
}

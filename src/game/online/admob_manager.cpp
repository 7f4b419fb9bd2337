/*
 * Connects the game to the advertising SDK through one component that survives scene changes. On
 * waking it claims the static instance, renews the shared interstitial, requests its own banner
 * and routes the rewarded video's events to its handlers. Interstitials are loaded ahead of time,
 * and a later request shows one only if its load has finished. Rewarded videos need a first
 * explicit request; after that, closing one starts the next load. The handlers otherwise just
 * write to the log.
 */
#include "game/online/admob_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"

#include <sstream>

zk::Ref<AdmobManager> AdmobManager::instance;
// Static, so it belongs to no single manager: a duplicate can renew it, and it stays when a
// manager is destroyed.
std::shared_ptr<adsdk::InterstitialAd> AdmobManager::ad;

ZK_REFLECT(AdmobManager, zk::Component) {
    t.field("bannerID", &AdmobManager::bannerID)
        .field("interstitialID", &AdmobManager::interstitialID);
    t.field("RewardVideoAndID", &AdmobManager::RewardVideoAndID);
    t.field("BannerAdUnit", &AdmobManager::BannerAdUnit)
        .field("InterstitialAdUnit", &AdmobManager::InterstitialAdUnit);
}
ZK_STATIC("AdmobManager.instance", &AdmobManager::instance);

// Copies the configured identifiers only. The banner view is left out, because the copy's
// destructor would otherwise destroy the original's banner.
AdmobManager::AdmobManager(const AdmobManager& o)
    : zk::Component(o), bannerID(o.bannerID), interstitialID(o.interstitialID),
      RewardVideoAndID(o.RewardVideoAndID), BannerAdUnit(o.BannerAdUnit),
      InterstitialAdUnit(o.InterstitialAdUnit) {}

AdmobManager::~AdmobManager() {
    if (bannerView) bannerView->Destroy();
    // A duplicate leaves awake before this pointer is set, so its destruction does not strip the
    // handlers of the manager that stays.
    if (rewardBasedVideo) {
        // The rewarded-video object outlives the manager; its handlers must not.
        rewardBasedVideo->OnAdLoaded = nullptr;
        rewardBasedVideo->OnAdFailedToLoad = nullptr;
        rewardBasedVideo->OnAdOpening = nullptr;
        rewardBasedVideo->OnAdStarted = nullptr;
        rewardBasedVideo->OnAdClosed = nullptr;
        rewardBasedVideo->OnAdRewarded = nullptr;
        rewardBasedVideo->OnAdLeavingApplication = nullptr;
    }
}

void AdmobManager::awake() {
    adsdk::attach(*engine());
    // Worked out before the instance is assigned below. A manager that already is the instance
    // counts as no duplicate and is not destroyed.
    const bool duplicate = instance && instance.get() != this;
    if (!instance)
        instance = this;
    else if (duplicate)
        engine()->destroy(game_object());
    engine()->keep_across_loads(game_object());
    // A repeated wake-up (the manager's scene loaded again) still renews the shared
    // interstitial, so every visit to that scene allows one more advert; it requests no
    // banner for the copy being destroyed, which nothing would ever show or hide.
    initAdmob();
    if (duplicate) return;
    RequestBanner();

    rewardBasedVideo = &adsdk::RewardBasedVideoAd::Instance();
    // The handlers capture a reference instead of a bare pointer and test it on each event, so an
    // event arriving after the manager is gone is dropped.
    zk::Ref<AdmobManager> self(this);
    rewardBasedVideo->OnAdLoaded = [self] {
        if (self) self->HandleRewardBasedVideoLoaded();
    };
    rewardBasedVideo->OnAdFailedToLoad = [self](const std::string& m) {
        if (self) self->HandleRewardBasedVideoFailedToLoad(m);
    };
    rewardBasedVideo->OnAdOpening = [self] {
        if (self) self->HandleRewardBasedVideoOpened();
    };
    rewardBasedVideo->OnAdStarted = [self] {
        if (self) self->HandleRewardBasedVideoStarted();
    };
    rewardBasedVideo->OnAdClosed = [self] {
        if (self) self->HandleRewardBasedVideoClosed();
    };
    rewardBasedVideo->OnAdRewarded = [self](const adsdk::Reward& r) {
        if (self) self->HandleRewardBasedVideoRewarded(r);
    };
    rewardBasedVideo->OnAdLeavingApplication = [self] {
        if (self) self->HandleRewardBasedVideoLeftApplication();
    };
}

void AdmobManager::initAdmob() {
    // The configured unit overwrites any identifier stored here before; the banner request does
    // the same.
    interstitialID = InterstitialAdUnit;
    // Destroying the old advert cancels its pending load and frees the showing slot if it is open;
    // just replacing the pointer would not do so while someone else still holds it.
    if (ad) ad->Destroy();
    ad = std::make_shared<adsdk::InterstitialAd>(interstitialID);
    ad->LoadAd(CreateAdRequest());
    zk::log("AdmobManager: interstitial " + interstitialID + " requested");
}

void AdmobManager::RequestBanner() {
    bannerID = BannerAdUnit;
    if (bannerView) bannerView->Destroy();
    // A new view starts out not hidden, so an earlier closeBanner does not carry over to it.
    bannerView = std::make_shared<adsdk::BannerView>(bannerID, adsdk::AdSize::SmartBanner,
                                                     adsdk::AdPosition::Bottom);
    bannerView->LoadAd(CreateAdRequest());
}

void AdmobManager::showBanner() {
    // Only lifts the hiding. A banner that is still loading appears once its load completes.
    if (bannerView) bannerView->Show();
}

void AdmobManager::closeBanner() {
    if (bannerView) bannerView->Hide();
}

void AdmobManager::RequestInterstitial() {
    // Never over the pause menu: Escape pauses first, so its request finds the time stopped.
    if (zk::Engine* e = zk::Engine::current_or_null(); e && e->time.time_scale == 0) {
        zk::log("AdmobManager: interstitial held back while the game is paused");
        return;
    }
    if (ad && ad->IsLoaded()) {
        // This uses up the load and nothing here requests another, so further calls find no advert
        // until initAdmob runs again.
        ad->Show();
        zk::log("AdmobManager: interstitial shown");
    } else {
        zk::log("AdmobManager: interstitial not loaded, no advert");
    }
}

void AdmobManager::RequestInterstitialIfAny() {
    // Lets callers ask without knowing whether a manager exists; without one the request is
    // dropped.
    if (AdmobManager* m = instance.get()) m->RequestInterstitial();
}

void AdmobManager::RequestRewardVideo() {
    // Covers a manager whose awake has not fetched the object. Event handlers are attached in
    // awake, not here.
    if (!rewardBasedVideo) rewardBasedVideo = &adsdk::RewardBasedVideoAd::Instance();
    rewardBasedVideo->LoadAd(CreateAdRequest(), RewardVideoAndID);
}

void AdmobManager::ShowRewardVideo() {
    // Unlike the interstitial request, this does not look at the pause state and stays silent when
    // no video is ready.
    if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) rewardBasedVideo->Show();
}

void AdmobManager::HandleRewardBasedVideoLoaded() {
    zk::log("AdmobManager: HandleRewardBasedVideoLoaded event received");
}

void AdmobManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    zk::log("AdmobManager: HandleRewardBasedVideoFailedToLoad event received with message: " +
            message);
}

void AdmobManager::HandleRewardBasedVideoOpened() {
    zk::log("AdmobManager: HandleRewardBasedVideoOpened event received");
}

void AdmobManager::HandleRewardBasedVideoStarted() {
    zk::log("AdmobManager: HandleRewardBasedVideoStarted event received");
}

void AdmobManager::HandleRewardBasedVideoClosed() {
    zk::log("AdmobManager: HandleRewardBasedVideoClosed event received");
    // The closed video has used up its load, so the next one is requested at once. A failed load
    // is not retried by its handler.
    RequestRewardVideo();
}

void AdmobManager::HandleRewardBasedVideoRewarded(const adsdk::Reward& reward) {
    std::ostringstream s;
    // The amount is a double; the stream writes 10 as "10", where std::to_string would give
    // "10.000000".
    s << "AdmobManager: HandleRewardBasedVideoRewarded event received for " << reward.Amount << " "
      << reward.Type;
    zk::log(s.str());
}

void AdmobManager::HandleRewardBasedVideoLeftApplication() {
    zk::log("AdmobManager: HandleRewardBasedVideoLeftApplication event received");
}

void AdmobManager::onBannerEvent(const std::string& eventName, const std::string& msg) {
    // Like the two event methods after it, this changes no state and only leaves a trace in the
    // log.
    zk::log("AdmobManager: banner event " + eventName + " " + msg);
}

void AdmobManager::onRewardedVideoEvent(const std::string& eventName, const std::string& msg) {
    zk::log("AdmobManager: rewarded video event " + eventName + " " + msg);
}

void AdmobManager::onNativeBannerEvent(const std::string& eventName, const std::string& msg) {
    zk::log("AdmobManager: native banner event " + eventName + " " + msg);
}

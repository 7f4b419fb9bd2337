#pragma once
// The game's single advertising manager. It survives scene loads and drives the
// advertising SDK: a banner at the bottom of the screen (shown by the totals screen,
// hidden when a battle loads), a shared interstitial (requested when a battle ends and
// on the I and Escape keys in battle) and a rewarded video.

#include "engine/core/component.hpp"
#include "game/online/ad_sdk.hpp"

#include <memory>
#include <string>

class AdmobManager : public zk::Component {
  public:
    /// The manager in use.
    static zk::Ref<AdmobManager> instance;
    /// The interstitial, one for the whole game.
    static std::shared_ptr<adsdk::InterstitialAd> ad;

    /// This component's banner; none until requested.
    std::shared_ptr<adsdk::BannerView> bannerView;
    /// Banner ad unit; set by RequestBanner.
    std::string bannerID;
    /// Interstitial ad unit; set by initAdmob.
    std::string interstitialID;
    adsdk::RewardBasedVideoAd* rewardBasedVideo = nullptr;
    /// Rewarded-video ad unit.
    std::string RewardVideoAndID = "local-test/rewarded";
    /// The advertising account's banner and interstitial units (settings).
    std::string BannerAdUnit = "local-test/banner";
    std::string InterstitialAdUnit = "local-test/interstitial";

    AdmobManager() = default;
    /// A copy keeps the settings; the SDK objects belong to the original.
    AdmobManager(const AdmobManager& o);
    ~AdmobManager() override;

    void awake() override;

    void initAdmob();
    void RequestBanner();
    adsdk::AdRequest CreateAdRequest() const { return {}; }
    void showBanner();
    void closeBanner();
    /// Shows the interstitial when it has loaded; otherwise logs and does nothing.
    void RequestInterstitial();
    void RequestRewardVideo();
    void ShowRewardVideo();

    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoRewarded(const adsdk::Reward& reward);
    void HandleRewardBasedVideoLeftApplication();
    void onBannerEvent(const std::string& eventName, const std::string& msg);
    void onRewardedVideoEvent(const std::string& eventName, const std::string& msg);
    void onNativeBannerEvent(const std::string& eventName, const std::string& msg);

    /// Asks the manager in use for an interstitial; nothing when there is none.
    static void RequestInterstitialIfAny();
};

#pragma once
// A local stand-in for the mobile advertising SDK, behind the interface the game's
// advertising manager uses: a banner at the bottom of the screen, interstitials and
// rewarded videos. No network traffic. With the "test" provider a load completes after
// `Settings::LoadDelay` seconds of real (unscaled) frame time, or fails when `Settings::FailLoads`
// is set. Shown ads are drawn by an overlay in the immediate-mode drawing pass; a full-screen ad
// stays until its "Close ad" button is pressed.

#include <functional>
#include <string>

namespace zk {
class Engine;
struct Rect;
} // namespace zk

namespace adsdk {

/// Settings of the stand-in network (run-wide, readable by the harness as "AdSdk.*").
struct Settings {
    /// Seconds of real frame time a load takes.
    static float LoadDelay;
    /// Loads started while this is set fail with FailureMessage.
    static bool FailLoads;
    static std::string FailureMessage;
    /// Full-screen ads (interstitials and rewarded videos) opened so far.
    static int Shown;
    /// Who fills requests: "none" (the default; every request is logged and answered
    /// "No fill", so nothing is ever drawn) or "test" (this local stand-in's test ads,
    /// for tests and `play --ads test`).
    static std::string Provider;
};

/// A request with default options: no targeting, no extras.
struct AdRequest {};

enum class AdSize { SmartBanner };
enum class AdPosition { Bottom };
enum class LoadState { Idle, Loading, Loaded, Failed };

struct Reward {
    double Amount = 0;
    std::string Type;
};

/// What every ad format shares: its unit, its load and its events.
class Ad {
  public:
    explicit Ad(std::string unit_id);
    virtual ~Ad();
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    const std::string& unit_id() const { return unit_id_; }
    LoadState state() const { return state_; }
    bool IsLoaded() const { return state_ == LoadState::Loaded; }
    /// Starts a load; it completes (or fails) after the configured delay.
    void LoadAd(const AdRequest& request);
    /// Stops drawing and forgets the ad; events no longer fire.
    void Destroy();
    bool destroyed() const { return destroyed_; }

    std::function<void()> OnAdLoaded;
    std::function<void(const std::string&)> OnAdFailedToLoad;
    std::function<void()> OnAdOpening;
    std::function<void()> OnAdClosed;

    /// Advances every load by `dt` seconds (the overlay's subsystem calls it each frame).
    static void advance_all(float dt);

  protected:
    void set_unit(std::string unit) { unit_id_ = std::move(unit); }
    void consume() { state_ = LoadState::Idle; }

  private:
    void advance(float dt);
    std::string unit_id_;
    LoadState state_ = LoadState::Idle;
    float remaining_ = 0;
    bool will_fail_ = false;
    bool no_fill_ = false;
    bool destroyed_ = false;
};

/// A banner across the bottom of the screen; once loaded it draws unless hidden.
class BannerView : public Ad {
  public:
    BannerView(std::string unit_id, AdSize size, AdPosition position);
    void Show() { hidden_ = false; }
    void Hide() { hidden_ = true; }
    bool hidden() const { return hidden_; }
    /// Drawn this frame: loaded, not hidden, not destroyed.
    bool visible() const { return IsLoaded() && !hidden_ && !destroyed(); }
    /// Where it draws on a screen of the given size (pixels from the top left): the full
    /// width, 32, 50 or 90 pixels high as the screen is up to 400, up to 720 or taller.
    static zk::Rect placement(int screen_width, int screen_height);

  private:
    bool hidden_ = false;
};

/// A full-screen ad shown once per load.
class InterstitialAd : public Ad {
  public:
    explicit InterstitialAd(std::string unit_id) : Ad(std::move(unit_id)) {}
    /// Opens the ad when loaded; it is no longer loaded afterwards.
    void Show();
};

/// The rewarded-video object (one per run, as in the SDK).
class RewardBasedVideoAd : public Ad {
  public:
    static RewardBasedVideoAd& Instance();
    void LoadAd(const AdRequest& request, const std::string& unit_id);
    void Show();

    std::function<void()> OnAdStarted;
    std::function<void(const Reward&)> OnAdRewarded;
    std::function<void()> OnAdLeavingApplication;

  private:
    RewardBasedVideoAd() : Ad("") {}
};

/// The full-screen ad open now, or null.
Ad* showing();
/// Closes the open full-screen ad (a rewarded video grants its reward first).
void close_showing();
/// The banners drawn this frame.
bool any_banner_visible();

/// Draws the open ads; the overlay component calls it in the drawing pass.
void draw_overlay();
/// Makes sure the running engine has the subsystem that advances loads and the overlay.
void attach(zk::Engine& engine);

} // namespace adsdk
